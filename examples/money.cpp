// Money with QzbReal: exact decimal amounts, a sum of price x quantity, and the tax rounded
// to cents with banker's rounding (a tie goes to the even cent).
#include <qzbase/qzbase.h>

#include <cstdio>

namespace {

QzbReal decimal(const char* text) {
  QzbReal value;
  value.assign(text);
  return value;
}

// Rounds to `places` fraction digits, a tie to the even neighbour. QzbReal::round rounds a
// tie away from zero, so ties are found and settled here.
QzbReal roundHalfEven(const QzbReal& value, int places) {
  QzbReal scale(1);
  for (int i = 0; i < places; ++i) scale = scale * 10;
  QzbReal scaled = QzbReal(value) * scale;
  const QzbReal whole = scaled.floor();  // towards zero
  const QzbReal fraction = (QzbReal(scaled) - whole).absolute();
  if (fraction.compare(decimal("0.5")) != 0) return value.round(places);
  const bool even = whole.modulo(QzbReal(2)).compare(QzbReal(0)) == 0;
  QzbReal result = even ? whole : QzbReal(whole) + (value.compare(QzbReal(0)) < 0 ? -1 : 1);
  return result / scale;
}

}  // namespace

int main(int, char** argv) {
  const char* error = nullptr;
  if (qzbInitialize(argv[0], &error) != 0) {
    std::fprintf(stderr, "qzbInitialize: %s\n", error);
    return 1;
  }
  struct Line {
    const char* item;
    const char* price;
    int quantity;
  };
  const Line order[] = {{"pencil", "0.35", 12}, {"notebook", "2.45", 5}, {"lamp", "19.99", 1}};
  QzbReal total(0);
  for (const Line& line : order) {
    QzbReal amount = decimal(line.price) * line.quantity;
    std::printf("%-9s %3d x %6s = %8s\n", line.item, line.quantity, line.price,
                amount.asString().asCstr());
    total += amount;
  }
  std::printf("total               %8s\n", total.asString().asCstr());
  QzbReal tax = QzbReal(total) * decimal("0.125");
  std::printf("tax 12.5%% exact     %8s\n", tax.asString().asCstr());
  std::printf("tax to cents        %8s\n", roundHalfEven(tax, 2).asString().asCstr());
  std::printf("0.125 -> %s, 0.135 -> %s (ties to even)\n",
              roundHalfEven(decimal("0.125"), 2).asString().asCstr(),
              roundHalfEven(decimal("0.135"), 2).asString().asCstr());
  std::printf("0.1 + 0.2 = %s\n", (decimal("0.1") + decimal("0.2")).asString().asCstr());
  qzbShutdown();
  return 0;
}
