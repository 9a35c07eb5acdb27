// Arbitrary text through getURIFromURIString: every getter of the object it gives is called
// (and those of its navigation results), and every object is released.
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

// Touches the whole text of a result, so that a bad one shows under the sanitizers.
void use(const QzbString& s) {
  check(s.cStrSize() == std::strlen(s.asCstr()) + 1);
}

void useCommon(QzURI* uri) {
  use(uri->getScheme());
  use(uri->getServer());
  use(uri->getPath());
  use(uri->getQuery());
  use(uri->getFragment());
  use(uri->getURIString());
  use(uri->getEscapedURIString());
  use(uri->getURIString());
  QzbString native;
  check(getNativePath(uri, &native));
  use(native);
}

void useRepository(QzReposURI* uri) {
  use(uri->getObjectType());
  use(uri->getRepositoryServer());
  use(uri->getEmptyPart());
  use(uri->getLocalURIString());
  use(uri->getObjectName());
  uri->isRootFolder();
  QzReposURI* root = uri->getRootFolder();
  check(root != nullptr && root->isRootFolder());
  useCommon(root);
  root->release();
  QzReposURI* parent = uri->getParentFolder();
  check((parent == nullptr) == (uri->getPath().length() == 0));
  if (parent != nullptr) {
    useCommon(parent);
    use(parent->getObjectName());
    parent->release();
  }
}

void useData(QzDataURI* uri) {
  use(uri->getSourceName());
  use(uri->getSourceType());
  use(uri->getLevel1());
  use(uri->getLevel2());
  use(uri->getLevel3());
  use(uri->getItemName());
  use(uri->getHostName());
}

void useWorkTable(QzWorkTableURI* uri) {
  const int count = uri->getColumnCount();
  check(count >= 0);
  for (int i = -1; i <= count; ++i) {
    QzbString name, value;
    int type = 0;
    check(uri->getColumn(i, &name, &value, &type) == (i >= 0 && i < count));
    use(name);
    use(value);
  }
  int64 start = 0, rows = 0;
  uri->getRange(&start, &rows);
  use(uri->getTableName());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* error = nullptr;
  return qzbInitialize("/opt/qz/bin/uri_fuzz", &error);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  QzbString text;
  text.assign(bytes.c_str());
  QzURI* uri = getURIFromURIString(text);
  if (uri == nullptr) return 0;
  useCommon(uri);
  if (QzReposURI* repository = uri->asReposURI()) useRepository(repository);
  if (QzDataURI* dataURI = uri->asDataURI()) useData(dataURI);
  // Only text that begins with the work-table prefix gives a work table.
  if (std::strncmp(text.asCstr(), "qzwt://", 7) == 0) {
    check(uri->asReposURI() == nullptr && uri->asDataURI() == nullptr);
    useWorkTable(static_cast<QzWorkTableURI*>(uri));
  }
  uri->release();
  return 0;
}
