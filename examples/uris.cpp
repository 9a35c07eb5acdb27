// URIs: a repository URI split into its parts and navigated, and a work-table URI built
// from columns and read back from its text.
#include <qzbase/qzbase.h>

#include <cstdio>

namespace {

QzbString text(const char* value) {
  QzbString out;
  out.assign(value);
  return out;
}

}  // namespace

int main(int, char** argv) {
  const char* error = nullptr;
  if (qzbInitialize(argv[0], &error) != 0) {
    std::fprintf(stderr, "qzbInitialize: %s\n", error);
    return 1;
  }
  QzURI* uri = getURIFromURIString(text("qzr://reports.example.com/sales/2026/summary(Report)"));
  if (uri == nullptr || uri->asReposURI() == nullptr) {
    std::fprintf(stderr, "not a repository URI\n");
    qzbShutdown();
    return 1;
  }
  QzReposURI* report = uri->asReposURI();
  std::printf("scheme %s, server %s, path %s\n", report->getScheme().asCstr(),
              report->getServer().asCstr(), report->getPath().asCstr());
  std::printf("object %s of type %s\n", report->getObjectName().asCstr(),
              report->getObjectType().asCstr());
  QzReposURI* folder = report->getParentFolder();
  if (folder != nullptr) {
    std::printf("parent folder %s\n", folder->getURIString().asCstr());
    folder->release();
  }
  uri->release();

  QzWorkTableURI* table = getWorkTableURIFromComponents(text("orders"), 0, 100);
  table->addColumn(text("region"), text("north"), qzbTypeString, nullptr);
  table->addColumn(text("minimum"), text("250"), qzbTypeInteger, nullptr);
  const QzbString written = table->getURIString();
  std::printf("work table %s\n", written.asCstr());
  table->release();
  QzURI* again = getURIFromURIString(written);
  if (again != nullptr) {
    QzbString name;
    QzbString value;
    int type = 0;
    QzWorkTableURI* read = static_cast<QzWorkTableURI*>(again);
    for (int i = 0; read->getColumn(i, &name, &value, &type); ++i) {
      std::printf("  column %s = %s (%s)\n", name.asCstr(), value.asCstr(),
                  qzbTypeToString(static_cast<qzbType>(type)));
    }
    again->release();
  }
  qzbShutdown();
  return 0;
}
