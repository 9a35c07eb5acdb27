#include "src/frame/install_location.h"

#include "platform/fio/fio_file.h"
#include "platform/sys/dso.h"
#include "qzbase/directory.h"

// Where the build installs the module and the catalogue, relative to the library's folder.
#ifndef QZB_INSTALLED_MODULE_DIR
#error "QZB_INSTALLED_MODULE_DIR names the plug-in folder relative to the library's folder"
#endif
#ifndef QZB_INSTALLED_CATALOGUE_DIR
#error "QZB_INSTALLED_CATALOGUE_DIR names the catalogue relative to the library's folder"
#endif

namespace {

constexpr int kPathSize = 4096;

// `relative` (a path of one or more names) joined to the library's folder, when it exists.
QzbString installed(const QzbString& relative) {
  char self[kPathSize];
  if (np_dso_self_path(self, sizeof self) != 0) return QzbString();
  const QzbString folder = qzbParsePath(QzbString(self, false), nullptr);
  if (folder.length() == 0) return QzbString();
  const QzbString path = qzbConcatPath(folder, relative);
  np_fio_status status{};
  if (path.isNull() || np_fio_stat(path.asCstr(), &status) != 0) return QzbString();
  return path;
}

}  // namespace

QzbString qzbInstalledModule(const QzbString& fileName) {
  return installed(qzbConcatPath(QzbString(QZB_INSTALLED_MODULE_DIR, false), fileName));
}

QzbString qzbInstalledCatalogue() {
  return installed(QzbString(QZB_INSTALLED_CATALOGUE_DIR, false));
}
