// qzb ls: the entries of a directory with kind, size, time stamp and whether writable.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <memory>
#include <string>

#include "command.h"
#include "json.h"
#include "printable.h"

namespace {

struct Options {
  std::string directory;
  bool files = false;
  bool dirs = false;
  bool json = false;
};

int list(const Options& options) {
  QzbString directory;
  directory.assign(options.directory.c_str());
  QzbDirectoryListing listing;
  // Directories included, in name order.
  if (!listing.init(directory, 3)) {
    std::fprintf(stderr, "qzb ls: %s\n", listing.getErrorMessage().asCstr());
    return 1;
  }
  qzb::JsonWriter json;
  json.beginArray();
  while (listing.next()) {
    const bool isDir = listing.isDir();
    if ((options.files && isDir) || (options.dirs && !isDir)) continue;
    const QzbString stamp = listing.getTimestamp().asString(true);
    if (options.json) {
      json.beginObject()
          .member("kind", isDir ? "dir" : "file")
          .member("size", listing.getSize())
          .member("timestamp", stamp)
          .member("writable", !listing.isReadOnly())
          .member("name", listing.getName())
          .endObject();
      continue;
    }
    std::printf("%-4s %15lu  %-19s  %-8s %s\n", isDir ? "dir" : "file", listing.getSize(),
                stamp.isNull() ? "-" : stamp.asCstr(),
                listing.isReadOnly() ? "readonly" : "writable",
                qzb::printable(listing.getName().asCstr()).c_str());
  }
  if (options.json) json.endArray().print();
  return 0;
}

qzb::RegisterCommand ls([](CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("ls", "List a directory: kind, size in bytes, time stamp, writable, name");
  auto options = std::make_shared<Options>();
  command->add_option("DIR", options->directory, "Directory to list")->required();
  auto* files =
      command->add_flag("--files", options->files, "Only entries that are not directories");
  command->add_flag("--dirs", options->dirs, "Only directories")->excludes(files);
  qzb::addJsonFlag(command, &options->json);
  command->callback(
      [options] { qzb::exitCode() = qzb::withLibrary([&] { return list(*options); }); });
});

}  // namespace
