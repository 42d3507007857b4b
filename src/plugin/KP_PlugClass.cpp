/*
 * Gives slots 1 to 19 of the plug-in object a body that raises the abstract-method error, so a
 * concrete class can be built without overriding them all. Only FreePlugin is pure and has to be
 * supplied. On i386 the asserts then pin the records shared with the host, so a moved field stops
 * the build.
 */
#include "plugin/KP_PlugClass.h"

#include <cstddef>

#include "vcl/SysUtils.h"

namespace kp {

using vcl::AbstractError;

// The bodies that promise a result have no return statement: they rely on AbstractError not coming
// back.
intptr_t KP_STDCALL TKestrelPlug::HostCommand(int32_t, int32_t, intptr_t) { AbstractError(); }
void KP_STDCALL TKestrelPlug::HostIdle() { AbstractError(); }
void KP_STDCALL TKestrelPlug::StreamState(IStream*, int32_t) { AbstractError(); }
void KP_STDCALL TKestrelPlug::NameQuery(int32_t, int32_t, int32_t, char*) { AbstractError(); }
int32_t KP_STDCALL TKestrelPlug::HostEvent(int32_t, int32_t, int32_t) { AbstractError(); }
// The hint routing calls this with pfShowHint for a parameter control, so a plug-in with such
// controls needs its own override.
int32_t KP_STDCALL TKestrelPlug::ParamAccess(int32_t, int32_t, int32_t) { AbstractError(); }
void KP_STDCALL TKestrelPlug::RenderEffect(const StereoFrame*, StereoFrame*, int32_t) { AbstractError(); }
void KP_STDCALL TKestrelPlug::RenderGenerator(StereoFrame*, int32_t) { AbstractError(); }
intptr_t KP_STDCALL TKestrelPlug::StartVoice(VoiceParams*, int32_t) { AbstractError(); }
void KP_STDCALL TKestrelPlug::ReleaseVoice(intptr_t) { AbstractError(); }
void KP_STDCALL TKestrelPlug::KillVoice(intptr_t) { AbstractError(); }
int32_t KP_STDCALL TKestrelPlug::VoiceEvent(intptr_t, int32_t, int32_t, int32_t) { AbstractError(); }
int32_t KP_STDCALL TKestrelPlug::RenderVoice(intptr_t, StereoFrame*, int32_t*) { AbstractError(); }
// The number in the name is the table position, counted from FreePlugin as 0; declaration order in
// the header sets it, not the order here.
void KP_STDCALL TKestrelPlug::Slot14() { AbstractError(); }
void KP_STDCALL TKestrelPlug::Slot15() { AbstractError(); }
void KP_STDCALL TKestrelPlug::Slot16() { AbstractError(); }
void KP_STDCALL TKestrelPlug::Slot17() { AbstractError(); }
void KP_STDCALL TKestrelPlug::Slot18() { AbstractError(); }
void KP_STDCALL TKestrelPlug::Slot19() { AbstractError(); }

#if defined(__i386__)
// The host reads these offsets directly.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(void*) == 4);
// The slot table pointer takes bytes 0 to 3.
static_assert(offsetof(TKestrelPlug, HostTag) == 4);
static_assert(offsetof(TKestrelPlug, Info) == 8);
static_assert(offsetof(TKestrelPlug, EditorHandle) == 12);
static_assert(offsetof(TKestrelPlug, Reserved) == 16);
// 16 + 132 = 148, so a subclass's first field, such as Host, starts right behind.
static_assert(offsetof(TKestrelPlug, Reserved) + sizeof(TKestrelPlug::Reserved) == PlugHeaderSize);
static_assert(sizeof(TKestrelPlug) == PlugHeaderSize);

static_assert(offsetof(PluginInfo, Version) == 0);
static_assert(offsetof(PluginInfo, LongName) == 4);
static_assert(offsetof(PluginInfo, ShortName) == 8);
static_assert(offsetof(PluginInfo, Flags) == 12);
static_assert(offsetof(PluginInfo, NumParams) == 16);

static_assert(offsetof(HostObject, AppWindow) == 12);
static_assert(offsetof(HostObject, WaveTables) == 16);
// Six 4-byte table pointers end the object at 40; a field added behind them would fail here.
static_assert(sizeof(HostObject) == 16 + 6 * 4);

// Seven 4-byte host fields come first: 7 * 4 = 28.
static_assert(offsetof(VoiceParams, Pitch) == 28);

static_assert(offsetof(SnapshotRecord, Pixels) == 0);
static_assert(offsetof(SnapshotRecord, MaxWidth) == 4);
static_assert(offsetof(SnapshotRecord, MaxHeight) == 8);
static_assert(offsetof(SnapshotRecord, Unused) == 12);
static_assert(offsetof(SnapshotRecord, WidthWritten) == 16);
static_assert(offsetof(SnapshotRecord, HeightWritten) == 20);

static_assert(offsetof(MenuEntryRecord, Caption) == 0);
static_assert(offsetof(MenuEntryRecord, Flags) == 4);

static_assert(offsetof(EventLoopInfo, Fd) == 0);
static_assert(offsetof(EventLoopInfo, TimeoutMs) == 4);
#pragma GCC diagnostic pop
#endif

}  // namespace kp
