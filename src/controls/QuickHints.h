#pragma once
// The hint texts of the toolkit. A hint is "short|long"; the toolkit shows only the long
// text, which may begin with codes "^x" that travel unchanged to the hint display (their
// meaning is the receiver's). The codes "^^", "^_" and "^`" carry an argument that runs up
// to and including the next "^".
#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace controls {

using vcl::String;

// What follows the first "|", or the whole hint without one (the framework's own split).
using vcl::GetLongHint;

// The long text of Hint without its leading codes: "^b^aOsc 1 shape" gives "Osc 1 shape".
// A code whose argument is not closed loses only its two characters; a lone "^" stays.
String PlainHintName(const String& Hint);

// A cell's hint: the long text of Hint, ": " when that is not empty, then Entry.
String CellHintText(const String& Hint, const String& Entry);

// Shows the hint of one cell of Control at once through the application's direct hint;
// the application's stored hint stays as it was. Nothing without an application.
void ShowCellHint(vcl::TControl* Control, const String& Entry);

}  // namespace controls
