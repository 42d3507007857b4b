#pragma once
// The plug-in's one tie to its editor, which lies in the layer above: the editor lends the
// plug-in a maker when the modules start, and the plug-in speaks to the form it made through
// this face only. Without a maker the plug-in plays without an editor.
#include <cstdint>
#include <optional>

#include "os/WinTypes.h"
#include "synth/ParamTable.h"

namespace vcl {
class TComponent;
}

namespace synth {

class TTestPlug;

class IPlugEditor {
 public:
  // Puts the editor into the host window Parent (0 takes it out) and starts its intro
  // there; returns the editor's window.
  virtual os::HWND ShowIn(os::HWND Parent) = 0;
  // Moves the control of parameter Index (and its value label) without a change event.
  virtual void UpdateControl(int32_t Index, int32_t Value) = 0;
  // The invert buttons and the AM check box show restored flags, without click events.
  virtual void ShowFlags(const bool (&Invert)[NumOscs], bool AM) = 0;
  // The range the control of parameter Index holds; none without such a control.
  virtual std::optional<TParamRange> ControlRange(int32_t Index) const = 0;

 protected:
  ~IPlugEditor() = default;
};

struct TEditorLink {
  // Makes the editor of Plug: a component that is also an IPlugEditor. May throw.
  vcl::TComponent* (*Make)(TTestPlug& Plug) = nullptr;
};
extern TEditorLink EditorLink;

}  // namespace synth
