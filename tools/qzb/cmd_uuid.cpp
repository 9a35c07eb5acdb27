// qzb uuid: prints new unique identifiers of the library, one per line.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <memory>

#include "command.h"

namespace {

qzb::RegisterCommand uuid([](CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "uuid",
      "Print N of the library's unique identifiers, one per line: 16 hexadecimal digits "
      "each, unique within the process and practically unique across processes (not RFC "
      "4122 UUIDs)");
  auto count = std::make_shared<int>(1);
  command->add_option("N", *count, "How many identifiers (default 1)")->check(qzb::atLeast<int>(0));
  command->callback([count] {
    qzb::exitCode() = qzb::withLibrary([&] {
      for (int i = 0; i < *count; ++i) {
        const QzbString id = qzbGetUUID();
        if (id.length() == 0) {
          std::fprintf(stderr, "qzb uuid: no identifier could be had\n");
          return 1;
        }
        std::printf("%s\n", id.asCstr());
      }
      return 0;
    });
  });
});

}  // namespace
