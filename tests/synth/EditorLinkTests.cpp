// The plug-in before the editor lends its maker (which the start of the modules does): it has
// no editor, shows none, and takes the parameter ranges from its table.
#include <utility>
#include <vector>

#include "synth/EditorLink.h"
#include "tests/synth/SynthFixture.h"

namespace {

// Takes the maker away before the plug-in is made and gives it back after it is freed.
struct TUnlinkedEditor {
  TUnlinkedEditor() : Make(std::exchange(synth::EditorLink.Make, nullptr)) {}
  ~TUnlinkedEditor() { synth::EditorLink.Make = Make; }
  decltype(synth::EditorLink.Make) Make;
};

class NoEditorMaker : protected TUnlinkedEditor, public synth_test::SynthTest {};

TEST_F(NoEditorMaker, LeavesThePlugInWithoutAnEditorThatShowsNothing) {
  ASSERT_NE(Make, nullptr) << "the modules' start lends the maker";
  EXPECT_EQ(Plug->Editor, nullptr);
  EXPECT_EQ(Plug->HostCommand(kp::pcShowEditor, 0, 0), 0);
  EXPECT_EQ(Plug->EditorHandle, 0u);
  // A host's change of a control the editor would move still lands.
  EXPECT_EQ(Plug->ParamAccess(3, 2, kp::pfStore | kp::pfUpdateControl), 2);
  EXPECT_EQ(Plug->Params[3].load(), 2);
}

TEST_F(NoEditorMaker, TakesTheRangesFromTheTableAndClampsARestoredStateToThem) {
  std::vector<uint8_t> bytes(synth::StateSize, 0x7F);  // every value far above its range
  bytes[0] = synth::StateVersion, bytes[1] = bytes[2] = bytes[3] = 0;
  host::TMemoryStream stream;
  stream.Data = bytes;
  Plug->StreamState(&stream, 0);
  for (int32_t p = 0; p < synth::NumParams; ++p) {
    const synth::TParamRange range = Plug->ParamRange(p);
    EXPECT_EQ(range.Min, synth::ParamTable[p].Min) << p;
    EXPECT_EQ(range.Max, synth::ParamTable[p].Max) << p;
    EXPECT_EQ(Plug->Params[p].load(), synth::ParamTable[p].Max) << p;
  }
}

}  // namespace
