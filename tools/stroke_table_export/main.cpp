// stroke_table_export <file>: writes the writing game's stroke table as JSON, for the media generator to draw the
// stroke pictures from: {"<key>": [[[x, y], ...], ...], ...} in the table's own frame (y up, baseline 0), keys in
// table order, the file replaced whole.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "games/writing/stroke_table.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stroke_table_export <file>\n");
    return 2;
  }
  const std::filesystem::path target = argv[1];
  const std::filesystem::path partial = target.string() + ".partial";
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << "{";
    bool first_key = true;
    for (const std::string& key : PY_Jiayouzhan::StrokeKeys()) {
      out << (first_key ? "" : ",") << "\n\"" << key << "\":[";
      first_key = false;
      bool first_stroke = true;
      for (const PY_Jiayouzhan::StrokePath& stroke : PY_Jiayouzhan::StrokeTable().at(key)) {
        out << (first_stroke ? "[" : ",[");
        first_stroke = false;
        for (size_t i = 0; i < stroke.size(); ++i)
          out << fmt::format("{}[{:.4f},{:.4f}]", i ? "," : "", stroke[i].x, stroke[i].y);
        out << "]";
      }
      out << "]";
    }
    out << "\n}\n";
    if (!out) {
      std::fprintf(stderr, "stroke_table_export: cannot write %s\n", partial.c_str());
      return 1;
    }
  }
  std::filesystem::rename(partial, target, error);
  if (error) {
    std::fprintf(stderr, "stroke_table_export: cannot write %s: %s\n", target.c_str(), error.message().c_str());
    return 1;
  }
  return 0;
}
