// Retained control layer of the window application. Every named control of a
// form is an object that keeps the properties the application reads and
// writes; a backend mirrors them into real windows (Win32) or keeps nothing
// more (headless, for tests). The application's logic talks only to these
// objects, so it runs the same with or without a screen.
#pragma once

#include "app/ui/Surface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zaza {

class CControl;
class CForm;

// Colours in the Windows form 0xBBGGRR.
using Colour = uint32_t;
constexpr Colour Rgb(int r, int g, int b) {
    return static_cast<Colour>(r & 0xFF) | static_cast<Colour>(g & 0xFF) << 8 |
           static_cast<Colour>(b & 0xFF) << 16;
}

enum class ControlKind {
    Label,
    PictureBox, // a drawing target with a persistent canvas
    Image,      // a picture shown by key or file
    Frame,
    CheckBox,
    UpDown,     // spin control: Value within Min..Max, Increment per step
    TabStrip,   // tabs with captions; SelectedTab
    ListView,   // report view: columns and rows
    ImageCombo, // list of entries with image keys; ListIndex
    ComboBox,
    Button,
    TextBox,
    Animation,    // animated picture playing a file
    Line,         // a straight line from (Left, Top) to (Width, Height) as end point
    StyledButton, // a self-drawn push button that lights up under the mouse
};

// Which property changed; the backend updates only that much.
enum class Prop {
    Caption,
    Colours,
    Font,
    Visible,
    Enabled,
    ToolTip,
    Bounds,
    Value,
    Range,
    Checked,
    Tabs,
    List,
    Picture,
    ZOrder,
    Canvas,
    Style,
    Cell, // one cell of a list view's row (CellRow, CellColumn)
};

enum MouseButton : int { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };
// The Esc key's character code, as key events report it.
constexpr int kKeyEscape = 27;

// A part of the screen in twips: the whole screen, or its work area (the
// screen less the taskbar and other desktop bars).
struct ScreenRect {
    int left = 0, top = 0, width = 0, height = 0;
};

struct MouseEvent {
    int button = 0; // kLeftButton, kRightButton, kMiddleButton (or 0 on moves)
    int shift = 0;  // 1 Shift, 2 Ctrl, 4 Alt
    double x = 0;   // pixels from the control's (or form's) top-left corner
    double y = 0;
};

struct ListColumn {
    std::string caption;
    int width = 0; // twips
    int align = 0; // 0 left, 1 right, 2 centre
};

struct ListEntry {
    std::string text;
    std::string imageKey;
};

// Receives every property change of the controls and forms it serves.
class IControlBackend {
public:
    virtual ~IControlBackend() = default;
    virtual void FormCreated(CForm&) {}
    virtual void FormChanged(CForm&, Prop) {}
    virtual void FormDestroyed(CForm&) {}
    virtual void ControlCreated(CControl&) {}
    virtual void ControlChanged(CControl&, Prop) {}
    // A surface for drawing off screen (memory drawing context).
    virtual std::unique_ptr<ISurface> CreateSurface(int width, int height) = 0;
    // A picture of the program's resources on a surface of its own size;
    // nullptr for a name the program does not have. The pictures are drawn by
    // code (Assets.h), the same in every backend.
    virtual std::unique_ptr<ISurface> LoadPicture(const std::string& name);
    // The width in pixels of a text in the window's font, normal or bold.
    // The base gives a fixed approximation of that font (no screen).
    virtual int TextWidth(const std::string& text, bool bold) const;
};

// A backend without windows: the objects are the whole truth.
class CHeadlessBackend : public IControlBackend {
public:
    std::unique_ptr<ISurface> CreateSurface(int width, int height) override;
};

class CControl {
public:
    CControl(CForm& form, ControlKind kind, std::string name, int index);
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    CForm& Form() const { return form_; }
    ControlKind Kind() const { return kind_; }
    const std::string& Name() const { return name_; }
    int Index() const { return index_; } // -1 for a control outside an array

    // Caption of labels, frames, buttons and check boxes; text of text boxes.
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& text);
    Colour ForeColor() const { return foreColor_; }
    Colour BackColor() const { return backColor_; }
    void SetForeColor(Colour c);
    void SetBackColor(Colour c);
    bool Bold() const { return bold_; }
    void SetBold(bool bold);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Free text the application keeps with the control (blink state, values).
    const std::string& Tag() const { return tag_; }
    void SetTag(const std::string& tag) { tag_ = tag; }
    const std::string& ToolTip() const { return toolTip_; }
    void SetToolTip(const std::string& tip);
    // The mouse pointer over the control: 0 the default arrow, 12 no-drop.
    int MousePointer() const { return mousePointer_; }
    void SetMousePointer(int pointer);

    // Position and size in twips, relative to the form's client area.
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void Move(int left, int top, int width, int height);
    void SetLeft(int v) { Move(v, top_, width_, height_); }
    void SetTop(int v) { Move(left_, v, width_, height_); }
    void SetWidth(int v) { Move(left_, top_, v, height_); }
    void SetHeight(int v) { Move(left_, top_, width_, v); }
    // The same in pixels of the screen.
    int PixelWidth() const;
    int PixelHeight() const;

    // Spin controls: setting Value clamps it to Min..Max and fires Change
    // when it differs, as a user's step would.
    int Value() const { return value_; }
    void SetValue(int value);
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Increment() const { return increment_; }
    void SetRange(int min, int max);
    void SetIncrement(int step) { increment_ = step; }
    // One user step up (+1) or down (-1). BeforeStep runs first, with the
    // direction, while Value is still the one clicked on (it may change the
    // increment of this very step).
    void Step(int direction);
    std::function<void(int direction)> BeforeStep;
    // A spin control that wraps: a step past one end goes to the other, so
    // that either arrow always changes the value.
    bool Wraps() const { return wraps_; }
    void SetWraps(bool on) { wraps_ = on; }

    // Check boxes: 0 unchecked, 1 checked. A change fires Click.
    int Checked() const { return checked_; }
    void SetChecked(int value);

    // Tab strips: captions, per-tab enabling and the selected tab. Selecting
    // a different, enabled tab fires Click.
    const std::vector<std::string>& Tabs() const { return tabs_; }
    void SetTabs(const std::vector<std::string>& captions);
    int SelectedTab() const { return selectedTab_; }
    void SetSelectedTab(int index);
    bool TabEnabled(int index) const;
    void SetTabEnabled(int index, bool enabled);

    // List views: columns and rows of texts.
    const std::vector<ListColumn>& Columns() const { return columns_; }
    void AddColumn(const ListColumn& column);
    const std::vector<std::vector<std::string>>& Rows() const { return rows_; }
    void AddRow(const std::vector<std::string>& cells);
    // Replaces one cell of an existing row (a short row grows with empty
    // cells); a row that does not exist is left alone.
    void SetCell(int row, int column, const std::string& text);
    // The cell the last SetCell changed.
    int CellRow() const { return cellRow_; }
    int CellColumn() const { return cellColumn_; }
    void ClearRows();
    int ScrolledTo() const { return scrolledTo_; }
    void EnsureVisible(int row);

    // Combo boxes: entries and the selected one (-1 none). A change fires Click.
    const std::vector<ListEntry>& Items() const { return items_; }
    void AddItem(const std::string& text, const std::string& imageKey = std::string());
    void ClearItems();
    int ListIndex() const { return listIndex_; }
    void SetListIndex(int index);

    // Pictures by image-list key or file path (images, animations).
    const std::string& Picture() const { return picture_; }
    void SetPicture(const std::string& keyOrPath);

    // 0 brings the control to the front of its form, 1 sends it to the back.
    void ZOrder(int position);
    int ZPosition() const { return z_; }
    // Whether a control that overlaps this one (or touches it) lies above it
    // in the windows' order: for a control brought to the front again and
    // again, which needs a new order (and a repaint) only then.
    bool Covered() const;

    // Picture boxes: a persistent canvas the size of the control in pixels,
    // created on first use and kept across repaints; Refresh shows it.
    ISurface& Canvas();
    void Refresh();

    // Event handlers the application installs.
    std::function<void()> Click;
    std::function<void()> Change;
    std::function<void(const MouseEvent&)> MouseDown;
    std::function<void(const MouseEvent&)> MouseMove;
    std::function<void(const MouseEvent&)> MouseUp;

    // What a user's action would do: for tests and for the Win32 backend.
    void DoClick();
    void DoMouse(int kind, const MouseEvent& e); // kind 0 down, 1 move, 2 up

    // Backend-private data (the window handle of the Win32 backend).
    void* native = nullptr;

private:
    void Changed(Prop p);

    CForm& form_;
    ControlKind kind_;
    std::string name_;
    int index_;
    std::string caption_;
    Colour foreColor_ = 0x000000;
    Colour backColor_ = 0x8000000F; // the system's button face
    bool bold_ = false;
    bool visible_ = true;
    bool enabled_ = true;
    std::string tag_;
    std::string toolTip_;
    int mousePointer_ = 0;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int value_ = 0, min_ = 0, max_ = 100, increment_ = 1;
    bool wraps_ = false;
    int checked_ = 0;
    std::vector<std::string> tabs_;
    std::vector<bool> tabEnabled_;
    int selectedTab_ = 0;
    std::vector<ListColumn> columns_;
    std::vector<std::vector<std::string>> rows_;
    int scrolledTo_ = -1;
    int cellRow_ = -1, cellColumn_ = -1;
    std::vector<ListEntry> items_;
    int listIndex_ = -1;
    std::string picture_;
    int z_ = 0;
    friend class CForm;
    long stack_ = 0;
    std::unique_ptr<ISurface> canvas_;
};

enum class WindowState { Normal = 0, Minimized = 1, Maximized = 2 };

// A form: a top-level window with its named controls.
class CForm {
public:
    CForm(IControlBackend& backend, std::string name);
    ~CForm();
    CForm(const CForm&) = delete;
    CForm& operator=(const CForm&) = delete;

    IControlBackend& Backend() const { return backend_; }
    const std::string& Name() const { return name_; }

    // Adds a control; index -1 for one outside a control array. The name and
    // index pair must be new on this form.
    CControl& Add(ControlKind kind, const std::string& name, int index = -1);
    // The control, or nullptr when there is none of that name and index.
    CControl* Find(const std::string& name, int index = -1) const;
    // The control; throws std::out_of_range for a name the form lacks (a
    // programming error, never a run-time condition).
    CControl& operator()(const std::string& name, int index = -1) const;
    // Every control, in creation order.
    const std::vector<std::unique_ptr<CControl>>& Controls() const { return controls_; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& text);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    WindowState State() const { return state_; }
    void SetState(WindowState s);
    bool TopMost() const { return topMost_; }
    void SetTopMost(bool on);
    // A disabled window takes no input (the owner of a modal window).
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // The window that owns this one (it stays above its owner and goes with
    // it); nullptr for none.
    CForm* Owner() const { return owner_; }
    void SetOwner(CForm* owner);
    // A skinned window without the system's caption and border: its outer
    // size is its inner size.
    bool Borderless() const { return borderless_; }
    void SetBorderless(bool on);
    // Outer position and size in twips on the screen.
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void Move(int left, int top, int width, int height);
    // Screen geometry: twips per pixel and the screen's size in twips.
    int TwipsPerPixelX() const { return twipsPerPixelX_; }
    int TwipsPerPixelY() const { return twipsPerPixelY_; }
    void SetTwipsPerPixel(int x, int y);

    // The form's own persistent picture (its skin), the size of the form in
    // pixels, drawn behind every control; created on first use. Refresh
    // shows a change.
    ISurface& Canvas();
    bool HasCanvas() const { return canvas_ != nullptr; }
    void Refresh();

    std::function<void(const MouseEvent&)> MouseDown;
    std::function<void(const MouseEvent&)> MouseMove;
    std::function<void(const MouseEvent&)> MouseUp;
    std::function<void(int keyCode, int shift)> KeyUp;
    // A character typed anywhere in the window (Esc is 27), before the
    // control that has the focus sees it.
    std::function<void(int character)> KeyPress;
    // The user asked to close the window (system menu, Alt+F4).
    std::function<void()> Close;

    // Z-order counters shared by the form's controls.
    int NextFront() { return ++front_; }
    int NextBack() { return --back_; }

    // Backend-private data (the window handle of the Win32 backend).
    void* native = nullptr;

private:
    void Changed(Prop p);

    IControlBackend& backend_;
    std::string name_;
    std::vector<std::unique_ptr<CControl>> controls_;
    std::map<std::pair<std::string, int>, CControl*> byName_;
    std::string caption_;
    bool visible_ = false;
    WindowState state_ = WindowState::Normal;
    bool topMost_ = false;
    bool enabled_ = true;
    bool borderless_ = false;
    CForm* owner_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 4800, height_ = 3600;
    int twipsPerPixelX_ = 15, twipsPerPixelY_ = 15;
    int front_ = 0, back_ = 0;
    // The windows' stacking order: a new control and one brought to the
    // front go above every other, one sent back below them all.
    friend class CControl;
    long stackTop_ = 0, stackBottom_ = 0;
    std::unique_ptr<ISurface> canvas_;
};

} // namespace zaza
