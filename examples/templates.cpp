// Templates: placeholders filled by a callback that looks values up in a map; a value is
// inserted as it stands and never expanded again.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

class MapValues : public QzbTemplateValueCB {
 public:
  explicit MapValues(std::map<std::string, std::string> values) : values_(std::move(values)) {}
  bool getValue(const QzbString& name, QzbString* value, QzbString* error) override {
    const auto found = values_.find(name.asCstr());
    if (found == values_.end()) {
      error->assign(("no value for " + std::string(name.asCstr())).c_str());
      return false;
    }
    value->assign(found->second.c_str());
    return true;
  }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace

int main(int, char** argv) {
  const char* error = nullptr;
  if (qzbInitialize(argv[0], &error) != 0) {
    std::fprintf(stderr, "qzbInitialize: %s\n", error);
    return 1;
  }
  MapValues values({{"customer", "Ada"}, {"total", "{not a placeholder}"}, {"items", "3"}});
  QzbString problem;
  QzbTemplate* page = qzbCreateBasicTemplate(&values, &problem);
  if (page == nullptr) {
    std::fprintf(stderr, "%s\n", problem.asCstr());
    qzbShutdown();
    return 1;
  }
  QzbString text;
  text.assign("Dear {customer}, your {{order}} of [items] items comes to {total}.");
  if (page->parse(text, &problem)) {
    for (int i = 0; i < page->getVariableCount(); ++i) {
      bool isList = false;
      std::printf("variable %s%s\n", page->getVariable(i, &isList, &problem).asCstr(),
                  isList ? " (list)" : "");
    }
    std::printf("%s\n", page->render(&problem).asCstr());
  } else {
    std::fprintf(stderr, "%s\n", problem.asCstr());
  }
  page->release();
  qzbShutdown();
  return 0;
}
