// Drops of files: from a backend's FileDrop event to WM_DROPFILES and its drop handle.
#include "os/FileDrop.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/WindowSystem.h"

namespace os {

namespace ws {

namespace {

// Keeps the files of each drop under a handle from the moment the backend reports them until the
// receiver calls DragFinish. DeliverFileDrop finds the window under the pointer, climbs to the
// nearest one that accepts files, stores a TDrop and posts its handle with WM_DROPFILES. The query
// functions then look that handle up under Lock(), which guards the shared table. A drop whose
// window has gone is discarded when next looked up or when another drop is delivered.
struct TDrop {
  HWND Window = 0;
  POINT Client{};
  bool InClient = false;
  std::vector<std::string> Files;
};

// Drops not finished yet.
std::unordered_map<HDROP, TDrop>& Drops() {
  // Never deleted, so the table is still usable while static objects are destroyed at exit.
  static auto* drops = new std::unordered_map<HDROP, TDrop>;
  return *drops;
}

// A drop not finished whose window is still there (lock held); drops of windows that
// went away are forgotten.
TDrop* Live(HDROP Drop) {
  const auto it = Drops().find(Drop);
  if (it == Drops().end()) return nullptr;
  // The pointer is good only while the lock is held, since DragFinish may erase the entry.
  if (Find(it->second.Window)) return &it->second;
  Drops().erase(it);
  return nullptr;
}

bool TreeAccepts(const TWindow& W) {
  if (W.AcceptFiles) return true;
  for (const HWND child : W.Children)
    if (const TWindow* c = Find(child); c && TreeAccepts(*c)) return true;
  return false;
}

// The native window that shows Window: its own or its nearest parent's.
const TWindow* NativeOf(const TWindow* W) {
  while (W && !W->Native) W = W->Parent && W->Parent != HWND_MESSAGE ? Find(W->Parent) : nullptr;
  return W;
}

}  // namespace

void DeliverFileDrop(const TBackendEvent& E) {
  if (E.Files.empty()) return;
  const POINT screen{E.ScreenX, E.ScreenY};
  HWND start = 0;
  {
    TGuard guard(Lock());
    if (E.Window) {
      start = WindowOfNative(E.Window);
      if (!start) return;  // the window went away while the files were on their way
      start = Root(start);
    }
  }
  LRESULT hit;
  const HWND target = HitTest(screen, start, hit);
  TGuard guard(Lock());
  // The lock was released for the hit test, so the target is looked up afresh and may be gone.
  const TWindow* w = Find(target);
  while (w && !w->AcceptFiles) w = w->Parent && w->Parent != HWND_MESSAGE ? Find(w->Parent) : nullptr;
  if (!w) return;
  auto& drops = Drops();
  for (auto it = drops.begin(); it != drops.end();) it = Find(it->second.Window) ? std::next(it) : drops.erase(it);
  const POINT origin = ClientOrigin(*w);
  TDrop drop{w->Handle, {screen.x - origin.x, screen.y - origin.y}, false, E.Files};
  // An accepting window can be hit outside its client area: screen (150, 90) with origin (100,
  // 100) gives client (50, -10), so InClient stays false.
  drop.InClient = drop.Client.x >= 0 && drop.Client.y >= 0 && drop.Client.x < w->Client.right - w->Client.left &&
                  drop.Client.y < w->Client.bottom - w->Client.top;
  const auto handle = static_cast<HDROP>(NewKernelHandle());
  drops[handle] = std::move(drop);
  // The drop is stored before its message is posted, so the receiver finds the handle valid.
  if (TQueue* q = QueueOf(w->Thread)) PostLocked(*q, w->Handle, WM_DROPFILES, handle, 0);
}

void ResetFileDrops() { Drops().clear(); }

}  // namespace ws

void DragAcceptFiles(HWND Window, BOOL Accept) {
  using namespace ws;
  TGuard guard(Lock());
  TWindow* w = Find(Window);
  if (!w) return;
  w->AcceptFiles = Accept != 0;
  const TWindow* root = Find(Root(Window));
  // The backend's setting covers the whole native window, so it is worked out from the entire
  // tree: one child declining files does not switch drops off while another still accepts them.
  if (const TWindow* native = NativeOf(root)) Backend().AcceptDrops(native->Native, root && TreeAccepts(*root));
}

UINT DragQueryFileA(HDROP Drop, UINT File, char* Buffer, UINT Size) {
  using namespace ws;
  TGuard guard(Lock());
  const TDrop* drop = Live(Drop);
  if (!drop) return 0;
  const std::vector<std::string>& files = drop->Files;
  if (File == 0xFFFFFFFFu) return static_cast<UINT>(files.size());
  if (File >= files.size()) return 0;
  const std::string& name = files[File];
  if (!Buffer) return static_cast<UINT>(name.size());
  if (Size == 0) return 0;
  const size_t n = std::min<size_t>(name.size(), Size - 1);
  std::memcpy(Buffer, name.data(), n);
  Buffer[n] = 0;
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP Drop, POINT* Point) {
  using namespace ws;
  TGuard guard(Lock());
  const TDrop* drop = Live(Drop);
  if (!drop || !Point) return 0;
  *Point = drop->Client;
  return drop->InClient ? 1 : 0;
}

void DragFinish(HDROP Drop) {
  using namespace ws;
  TGuard guard(Lock());
  Drops().erase(Drop);
}

}  // namespace os
