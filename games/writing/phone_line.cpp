/*
 * Reuses the object's line renderer or adds one, styles it and keeps the handle through which
 * ShowDrawing sets the points.
 */
#include "games/writing/phone_line.h"

namespace PY_Jiayouzhan {

void PhoneLine::Awake() {
  auto* line = GetComponent<platform::LineRenderer>();
  if (!line) line = gameObject().AddComponent<platform::LineRenderer>();
  line->start_color = line->end_color = platform::Color::Black();
  line->start_width = line->end_width = kWidth;
  lineRenderer = line->HandleAs<platform::LineRenderer>();
}

}  // namespace PY_Jiayouzhan
