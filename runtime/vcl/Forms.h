#pragma once
// Forms, the application object and the screen object. In a plug-in there is no main form
// and the host owns the loop; the application object then only relays idle time and hints.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "os/Display.h"
#include "os/WinTypes.h"
#include "vcl/Classes.h"
#include "vcl/Controls.h"

namespace vcl {

using os::HWND;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormStateFlag { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateFlag>;

// How a modal form chooses the window it belongs to.
enum TPopupMode { pmNone, pmAuto, pmExplicit };

using TModalResult = int32_t;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                       mrClose = 8;

using TCloseEvent = TMethodEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TMethodEvent<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TWinControl {
  VCL_DECLARE_CLASS

 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  // Reads the form resource named like the class (when one is compiled in), scales from
  // the designed PixelsPerInch when Scaled, then raises OnCreate.
  void AfterConstruction() override;
  // OnDestroy, while the whole form stands.
  void BeforeDestruction() override;

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  // fsStayOnTop keeps a top-level form above the others.
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState Value);
  TFormState FormState() const { return FFormState; }
  void SetParentWindow(HWND Value) override;

  void Show();
  void Hide() { SetVisible(false); }
  // Asks OnCloseQuery, then does what OnClose leaves in Action (a modal form ends its loop).
  void Close();
  bool CloseQuery();
  // Runs the application's loop until ModalResult is set; answers it.
  virtual TModalResult ShowModal();
  TModalResult ModalResult = mrNone;
  // Frees the form once the messages now queued are handled.
  void Release();

  TCanvas* Canvas() { return FCanvas; }
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Control);
  bool Active() const { return FActive; }
  bool KeyPreview = false;
  bool Scaled = true;
  int32_t PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t Value) { FPixelsPerInch = Value; }
  bool OldCreateOrder = false;
  bool ScreenSnap = false;
  int32_t SnapBuffer = 10;
  bool AlphaBlend = false;
  uint8_t AlphaBlendValue = 255;

  void ChangeScale(int32_t M, int32_t D) override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  // The wheel goes to the active control, then up its parents.
  void MouseWheelHandler(TMessage& Message) override;
  // The form's own painting: OnPaint.
  void Paint() override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnPaint;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 protected:
  friend class TWinControl;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void PaintWindow(os::HDC DC) override;
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  void VisibleChanging() override;
  // A toolkit form puts its own canvas in; the form owns it.
  void SetCanvas(TCanvas* Value);
  // A windowed control of this form got the focus.
  void FocusChanged(TWinControl* Control);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  // The windowed children that are visible get their windows and show (the form has just shown).
  void ShowChildWindows();

 private:
  void ShowHandle(bool Visible);

  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TWindowState FWindowState = wsNormal;
  TFormStyle FFormStyle = fsNormal;
  TFormState FFormState;
  TRef<TWinControl> FActiveControl{this};
  bool FActive = false;
  int32_t FPixelsPerInch = 96;
  bool FDestroyed = false;
  TCanvas* FCanvas;
};

class TForm : public TCustomForm {
  VCL_DECLARE_CLASS

 public:
  using TCustomForm::TCustomForm;
};

class TMonitor : public TObject {
 public:
  os::HMONITOR Handle = 0;
  int32_t MonitorNum = 0;
  bool Primary = false;
  TRect BoundsRect;
  TRect WorkareaRect;
  // From the monitor's effective DPI; the screen's when it cannot say.
  int32_t PixelsPerInch = 96;
  int32_t Left() const { return BoundsRect.Left; }
  int32_t Top() const { return BoundsRect.Top; }
  int32_t Width() const { return BoundsRect.Width(); }
  int32_t Height() const { return BoundsRect.Height(); }
};

enum TMonitorDefaultTo { mdNearest, mdNull, mdPrimary };

class TScreen : public TComponent {
  VCL_DECLARE_CLASS

 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  // The screen's logical resolution, read when the screen object is made.
  int32_t PixelsPerInch() const { return FPixelsPerInch; }
  int32_t Width() const;
  int32_t Height() const;
  TRect DesktopRect() const;
  int32_t DesktopLeft() const { return DesktopRect().Left; }
  int32_t DesktopTop() const { return DesktopRect().Top; }
  int32_t DesktopWidth() const { return DesktopRect().Width(); }
  int32_t DesktopHeight() const { return DesktopRect().Height(); }
  TRect WorkAreaRect() const;
  int32_t MonitorCount();
  TMonitor* Monitors(int32_t Index);
  TMonitor* PrimaryMonitor();
  TMonitor* MonitorFromPoint(TPoint P, TMonitorDefaultTo Default = mdNearest);
  TMonitor* MonitorFromWindow(HWND Window, TMonitorDefaultTo Default = mdNearest);
  // Reads the monitors again (after a display change).
  void UpdateMonitors();

  // The cursor table: standard cursors from the system; others set by the program.
  // A replaced cursor is destroyed unless it is a shared standard one.
  os::HCURSOR Cursors(TCursor Index);
  void SetCursors(TCursor Index, os::HCURSOR Handle);
  // crDefault lets each control's cursor show; anything else shows everywhere.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);

  TCustomForm* ActiveForm() const { return FActiveForm; }
  TWinControl* ActiveControl() const { return FActiveForm ? FActiveForm->ActiveControl() : nullptr; }
  int32_t FormCount() const { return static_cast<int32_t>(FForms.size()); }
  TCustomForm* Forms(int32_t Index) const { return FForms[static_cast<size_t>(Index)]; }

  TNotifyEvent OnActiveFormChange;

 private:
  friend class TCustomForm;
  void AddForm(TCustomForm* Form);
  void RemoveForm(TCustomForm* Form);
  void SetActiveForm(TCustomForm* Form);

  int32_t FPixelsPerInch = 96;
  std::vector<TCustomForm*> FForms;
  std::vector<TMonitor*> FMonitors;
  std::map<TCursor, os::HCURSOR> FCursors;
  std::map<TCursor, bool> FSharedCursors;
  TCursor FCursor = crDefault;
  TCustomForm* FActiveForm = nullptr;
};

using TGetHandleEvent = std::function<void(HWND& Handle)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TMessageEvent = std::function<void(os::MSG& Msg, bool& Handled)>;

class TApplication : public TComponent {
  VCL_DECLARE_CLASS

 public:
  TApplication() : TComponent(nullptr) {}
  ~TApplication() override;

  HWND Handle = 0;
  bool MainFormOnTaskBar = false;
  // When off, the application does not look for the control under the mouse on idle;
  // the plug-in tracks hints itself. Process-wide.
  bool IdleHintSearch = true;
  // The control whose hint is shown; cleared when it is freed.
  TRef<TComponent> HintControl{this};
  bool ShowHint = true;
  int32_t HintPause = 500;
  int32_t HintHidePause = 2500;
  TCustomForm* MainForm = nullptr;
  TPopupMode ModalPopupMode = pmNone;
  bool Terminated() const { return FTerminated; }

  TGetHandleEvent OnGetMainFormHandle;
  TNotifyEvent OnHint;
  TIdleEvent OnIdle;
  TMessageEvent OnMessage;

  // The main form's window: whatever OnGetMainFormHandle answers, else 0.
  HWND MainFormHandle() const;
  const String& Hint() const { return FHint; }
  // A changed hint raises OnHint.
  void SetHint(const String& Value);
  // Shows Text as the hint of Control at once: OnHint sees it, then the stored hint is put
  // back without a further event.
  void DirectHint(TControl* Control, const String& Text);
  void CancelHint();
  // Called for every mouse message a control receives: a move onto another control
  // starts its hint.
  void HintMouseMessage(TControl* Control, const TMessage& Message);

  // Runs the idle event once; Done tells whether the application may wait.
  bool DoIdle();
  // Handles one message if there is one; true when it did.
  bool ProcessMessage(os::MSG& Msg);
  void ProcessMessages();
  // One message, or the idle work and a wait for the next message.
  void HandleMessage();
  void Run();
  void Terminate();

  int32_t ModalLevel() const { return FModalLevel; }
  void ModalStarted() { ++FModalLevel; }
  void ModalFinished() { --FModalLevel; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Idle();
  bool IsKeyMsg(const os::MSG& Msg);
  // The hint search of idle time: the control under the mouse shows its hint.
  void DoMouseIdle();

  String FHint;
  bool FTerminated = false;
  int32_t FModalLevel = 0;
  TRef<TControl> FMouseControl{this};
};

// The hint of a control: its own, else its nearest parent's that has one.
String GetHint(const TControl* Control);
// The parts of a hint "short|long"; without "|" both are the whole text.
String GetShortHint(const String& Hint);
String GetLongHint(const String& Hint);

// Created by StartApplication, freed by EndApplication (the framework's module start and end).
extern TApplication* Application;
extern TScreen* Screen;
void StartApplication();
void EndApplication();

}  // namespace vcl
