// Arbitrary text after "qzwt://" through the work-table parser, then the parsed URI is
// read, extended and rendered. Rejected columns are logged, never fatal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "qzbase/lifecycle.h"
#include "qzbase/uri.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void use(const QzbString& s) {
  check(s.cStrSize() == std::strlen(s.asCstr()) + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* error = nullptr;
  return qzbInitialize("/opt/qz/bin/work_table_uri_fuzz", &error);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  const std::string bytes = "qzwt://" + std::string(reinterpret_cast<const char*>(data), size);
  QzbString text;
  text.assign(bytes.c_str());
  auto* uri = static_cast<QzWorkTableURI*>(getURIFromURIString(text));
  if (uri == nullptr) return 0;
  check(std::strcmp(uri->getScheme().asCstr(), "qzwt") == 0);
  check(uri->getServer().isNull());
  const int count = uri->getColumnCount();
  for (int i = 0; i < count; ++i) {
    QzbString name, value;
    int type = -1;
    check(uri->getColumn(i, &name, &value, &type));
    check(name.length() > 0);
    use(value);
  }
  int64 start = 0, rows = 0;
  if (!uri->getRange(&start, &rows)) check(start == 0 && rows == 0);
  use(uri->getQuery());
  use(uri->getFragment());
  use(uri->getURIString());
  use(uri->getEscapedURIString());

  // Columns named after the table may or may not clash; either way the count tells.
  QzbString error;
  const bool added = uri->addColumn(uri->getTableName(), uri->getFragment(), 4, &error);
  check(uri->getColumnCount() == count + (added ? 1 : 0));
  check(added == error.isNull());
  check(uri->setRange(static_cast<int64>(size) - 2, start, &error));
  use(uri->getURIString());
  uri->release();
  return 0;
}
