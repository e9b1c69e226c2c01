#include "app/ui/Controls.h"

#include "app/ui/Assets.h"

#include <algorithm>
#include <stdexcept>

namespace zaza {

std::unique_ptr<ISurface> IControlBackend::LoadPicture(const std::string& name) {
    int width = 0, height = 0;
    if (!PictureSize(name, width, height)) return nullptr;
    auto surface = CreateSurface(width, height);
    DrawPicture(name, *surface);
    return surface;
}

int IControlBackend::TextWidth(const std::string& text, bool bold) const {
    // Advance widths of the common 8-point window font, by character class.
    int width = 0;
    for (unsigned char ch : text) {
        int w = 6;
        if (ch == ' ' || ch == 'i' || ch == 'l' || ch == 'j' || ch == '.' || ch == ',' ||
            ch == ':' || ch == '\'' || ch == '!' || ch == '|' || ch == 'I')
            w = 3;
        else if (ch == '(' || ch == ')' || ch == 'f' || ch == 't' || ch == 'r' || ch == '[' ||
                 ch == ']' || ch == '-')
            w = 4;
        else if (ch == 'm' || ch == 'w' || ch == 'M' || ch == 'W' || ch == '%')
            w = 9;
        else if (ch >= 'A' && ch <= 'Z')
            w = 7;
        width += w + (bold ? 1 : 0);
    }
    return width;
}

std::unique_ptr<ISurface> CHeadlessBackend::CreateSurface(int width, int height) {
    return std::make_unique<CMemorySurface>(width, height);
}

CControl::CControl(CForm& form, ControlKind kind, std::string name, int index)
    : form_(form), kind_(kind), name_(std::move(name)), index_(index) {
    if (kind_ == ControlKind::Label || kind_ == ControlKind::TextBox)
        backColor_ = 0x80000005; // the system's window background
}

void CControl::Changed(Prop p) {
    form_.Backend().ControlChanged(*this, p);
}

void CControl::SetCaption(const std::string& text) {
    if (text == caption_) return;
    caption_ = text;
    Changed(Prop::Caption);
    if (kind_ == ControlKind::TextBox && Change) Change();
}

void CControl::SetForeColor(Colour c) {
    if (c == foreColor_) return;
    foreColor_ = c;
    Changed(Prop::Colours);
}

void CControl::SetBackColor(Colour c) {
    if (c == backColor_) return;
    backColor_ = c;
    Changed(Prop::Colours);
}

void CControl::SetBold(bool bold) {
    if (bold == bold_) return;
    bold_ = bold;
    Changed(Prop::Font);
}

void CControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    Changed(Prop::Visible);
}

void CControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Changed(Prop::Enabled);
}

void CControl::SetToolTip(const std::string& tip) {
    if (tip == toolTip_) return;
    toolTip_ = tip;
    Changed(Prop::ToolTip);
}

void CControl::SetMousePointer(int pointer) {
    if (pointer == mousePointer_) return;
    mousePointer_ = pointer;
    Changed(Prop::Style);
}

void CControl::Move(int left, int top, int width, int height) {
    // A line's width and height are its end point, which may lie anywhere.
    if (kind_ != ControlKind::Line) {
        width = std::max(width, 0);
        height = std::max(height, 0);
    }
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed(Prop::Bounds);
}

int CControl::PixelWidth() const {
    return width_ / form_.TwipsPerPixelX();
}
int CControl::PixelHeight() const {
    return height_ / form_.TwipsPerPixelY();
}

void CControl::SetValue(int value) {
    value = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
    if (value == value_) return;
    value_ = value;
    Changed(Prop::Value);
    if (Change) Change();
}

void CControl::SetRange(int min, int max) {
    if (min == min_ && max == max_) return;
    min_ = min;
    max_ = max;
    Changed(Prop::Range);
    // The value stays inside the range, as a spin control keeps it.
    const int kept = std::clamp(value_, std::min(min_, max_), std::max(min_, max_));
    if (kept != value_) SetValue(kept);
}

void CControl::Step(int direction) {
    if (!enabled_) return;
    if (BeforeStep) BeforeStep(direction);
    const int sign = (max_ >= min_) ? 1 : -1;
    const int low = std::min(min_, max_), high = std::max(min_, max_);
    int next = value_ + direction * sign * increment_;
    if (wraps_ && next > high) next = low;
    if (wraps_ && next < low) next = high;
    SetValue(next);
}

void CControl::SetChecked(int value) {
    value = value ? 1 : 0;
    if (value == checked_) return;
    checked_ = value;
    Changed(Prop::Checked);
    if (Click) Click();
}

void CControl::SetTabs(const std::vector<std::string>& captions) {
    tabs_ = captions;
    tabEnabled_.assign(tabs_.size(), true);
    if (selectedTab_ >= static_cast<int>(tabs_.size())) selectedTab_ = 0;
    Changed(Prop::Tabs);
}

void CControl::SetSelectedTab(int index) {
    if (index < 0 || index >= static_cast<int>(tabs_.size()) || !tabEnabled_[index]) return;
    if (index == selectedTab_) return;
    selectedTab_ = index;
    Changed(Prop::Tabs);
    if (Click) Click();
}

bool CControl::TabEnabled(int index) const {
    return index >= 0 && index < static_cast<int>(tabEnabled_.size()) && tabEnabled_[index];
}

void CControl::SetTabEnabled(int index, bool enabled) {
    if (index < 0 || index >= static_cast<int>(tabEnabled_.size())) return;
    tabEnabled_[index] = enabled;
    Changed(Prop::Tabs);
}

void CControl::AddColumn(const ListColumn& column) {
    columns_.push_back(column);
    Changed(Prop::List);
}

void CControl::AddRow(const std::vector<std::string>& cells) {
    rows_.push_back(cells);
    Changed(Prop::List);
}

void CControl::SetCell(int row, int column, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0) return;
    std::vector<std::string>& cells = rows_[row];
    if (static_cast<int>(cells.size()) <= column) cells.resize(column + 1);
    cells[column] = text;
    cellRow_ = row;
    cellColumn_ = column;
    Changed(Prop::Cell);
}

void CControl::ClearRows() {
    rows_.clear();
    scrolledTo_ = -1;
    Changed(Prop::List);
}

void CControl::EnsureVisible(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    scrolledTo_ = row;
    Changed(Prop::List);
}

void CControl::AddItem(const std::string& text, const std::string& imageKey) {
    items_.push_back(ListEntry{text, imageKey});
    Changed(Prop::List);
}

void CControl::ClearItems() {
    items_.clear();
    listIndex_ = -1;
    Changed(Prop::List);
}

void CControl::SetListIndex(int index) {
    if (index < -1 || index >= static_cast<int>(items_.size())) return;
    if (index == listIndex_) return;
    listIndex_ = index;
    Changed(Prop::List);
    if (Click) Click();
}

void CControl::SetPicture(const std::string& keyOrPath) {
    if (keyOrPath == picture_) return;
    picture_ = keyOrPath;
    Changed(Prop::Picture);
}

void CControl::ZOrder(int position) {
    z_ = position == 0 ? form_.NextFront() : form_.NextBack();
    stack_ = position == 0 ? ++form_.stackTop_ : --form_.stackBottom_;
    Changed(Prop::ZOrder);
}

bool CControl::Covered() const {
    const auto span = [](int a, int b) { return std::make_pair(std::min(a, b), std::max(a, b)); };
    // A line's width and height are its end point.
    const bool line = kind_ == ControlKind::Line;
    const auto x = line ? span(left_, width_) : std::make_pair(left_, left_ + width_);
    const auto y = line ? span(top_, height_) : std::make_pair(top_, top_ + height_);
    for (const auto& other : form_.Controls()) {
        const CControl& c = *other;
        if (&c == this || c.stack_ < stack_) continue;
        const bool cl = c.kind_ == ControlKind::Line;
        const auto cx = cl ? span(c.left_, c.width_) : std::make_pair(c.left_, c.left_ + c.width_);
        const auto cy = cl ? span(c.top_, c.height_) : std::make_pair(c.top_, c.top_ + c.height_);
        // Touching edges count: a line has no extent across.
        if (cx.first <= x.second && x.first <= cx.second && cy.first <= y.second &&
            y.first <= cy.second)
            return true;
    }
    return false;
}

ISurface& CControl::Canvas() {
    const int w = PixelWidth(), h = PixelHeight();
    if (!canvas_ || canvas_->Width() != w || canvas_->Height() != h) {
        auto fresh = form_.Backend().CreateSurface(w, h);
        if (canvas_)
            fresh->Blit(0, 0, std::min(w, canvas_->Width()), std::min(h, canvas_->Height()),
                        *canvas_, 0, 0, BlitOp::Copy);
        canvas_ = std::move(fresh);
    }
    return *canvas_;
}

void CControl::Refresh() {
    Changed(Prop::Canvas);
}

void CControl::DoClick() {
    if (!enabled_ || !visible_) return;
    switch (kind_) {
    case ControlKind::CheckBox:
        SetChecked(checked_ ? 0 : 1); // fires Click
        return;
    default:
        if (Click) Click();
    }
}

void CControl::DoMouse(int kind, const MouseEvent& e) {
    if (!enabled_ || !visible_) return;
    const auto& handler = kind == 0 ? MouseDown : kind == 1 ? MouseMove : MouseUp;
    if (handler) handler(e);
}

CForm::CForm(IControlBackend& backend, std::string name)
    : backend_(backend), name_(std::move(name)) {
    backend_.FormCreated(*this);
}

CForm::~CForm() {
    backend_.FormDestroyed(*this);
}

CControl& CForm::Add(ControlKind kind, const std::string& name, int index) {
    const auto key = std::make_pair(name, index);
    if (byName_.count(key)) throw std::logic_error("control added twice: " + name);
    controls_.push_back(std::make_unique<CControl>(*this, kind, name, index));
    CControl& c = *controls_.back();
    // A new control lies above every one made before it.
    c.stack_ = ++stackTop_;
    byName_[key] = &c;
    backend_.ControlCreated(c);
    return c;
}

CControl* CForm::Find(const std::string& name, int index) const {
    auto it = byName_.find(std::make_pair(name, index));
    return it == byName_.end() ? nullptr : it->second;
}

CControl& CForm::operator()(const std::string& name, int index) const {
    if (CControl* c = Find(name, index)) return *c;
    throw std::out_of_range("no control " + name + "(" + std::to_string(index) + ") on " + name_);
}

void CForm::Changed(Prop p) {
    backend_.FormChanged(*this, p);
}

void CForm::SetCaption(const std::string& text) {
    caption_ = text;
    Changed(Prop::Caption);
}

void CForm::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    Changed(Prop::Visible);
}

void CForm::SetState(WindowState s) {
    if (s == state_) return;
    state_ = s;
    Changed(Prop::Bounds);
}

void CForm::SetTopMost(bool on) {
    if (on == topMost_) return;
    topMost_ = on;
    Changed(Prop::ZOrder);
}

void CForm::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Changed(Prop::Enabled);
}

void CForm::SetOwner(CForm* owner) {
    if (owner == owner_ || owner == this) return;
    owner_ = owner;
    Changed(Prop::Style);
}

void CForm::SetBorderless(bool on) {
    if (on == borderless_) return;
    borderless_ = on;
    Changed(Prop::Style);
}

void CForm::Move(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    Changed(Prop::Bounds);
}

ISurface& CForm::Canvas() {
    const int w = width_ / twipsPerPixelX_, h = height_ / twipsPerPixelY_;
    if (!canvas_ || canvas_->Width() != w || canvas_->Height() != h) {
        auto fresh = backend_.CreateSurface(w, h);
        if (canvas_)
            fresh->Blit(0, 0, std::min(w, canvas_->Width()), std::min(h, canvas_->Height()),
                        *canvas_, 0, 0, BlitOp::Copy);
        canvas_ = std::move(fresh);
    }
    return *canvas_;
}

void CForm::Refresh() {
    Changed(Prop::Canvas);
}

void CForm::SetTwipsPerPixel(int x, int y) {
    twipsPerPixelX_ = std::max(x, 1);
    twipsPerPixelY_ = std::max(y, 1);
}

} // namespace zaza
