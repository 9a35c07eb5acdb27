// Test helper: a JSON document as Python's json module reads it.
#pragma once

#include <string>

#include "file_fixture.h"
#include "tool_run.h"

// `expression` over the document `d` as Python's json reads it, printed by json.dumps with
// sorted keys; the document must be strict UTF-8. "ERROR ..." when Python cannot read it.
inline std::string pythonReads(const std::string& document, const std::string& expression) {
  const ScratchDirectory scratch;
  const std::string path = scratch.file("document.json");
  putFile(path, document);
  const std::string script =
      "import json, sys\n"
      "try:\n"
      "    d = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8'))\n"
      "    print(json.dumps(" +
      expression +
      ", sort_keys=True))\n"
      "except Exception as error:\n"
      "    print('ERROR', repr(error))\n";
  putFile(scratch.file("read.py"), script);
  // Debian's interpreter, whatever python3 comes first on the PATH.
  std::string result =
      shellOutput("/usr/bin/python3 '" + scratch.file("read.py") + "' '" + path + "'");
  if (!result.empty() && result.back() == '\n') result.pop_back();
  return result;
}
