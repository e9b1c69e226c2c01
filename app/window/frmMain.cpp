#include "app/window/frmMain.h"

#include "app/model/AppTables.h"
#include "app/ui/modGUI.h"

#include <map>
#include <string>

namespace zaza {

namespace {

// Colours of the window's readings at rest (the warning timer's normal colours).
constexpr Colour kValueBack = Rgb(136, 255, 136);
constexpr Colour kValueText = Rgb(0, 0, 128);
constexpr Colour kLimitBack = Rgb(255, 255, 208);
constexpr Colour kNameBack = Rgb(244, 243, 238);
constexpr Colour kNameText = Rgb(64, 64, 64);
// Plain captions sit on the pinstripe skin outside the tab control and on
// the tab control's white body inside it.
constexpr Colour kCaptionBack = Rgb(239, 239, 239);
constexpr Colour kPageBack = Rgb(255, 255, 255);
constexpr Colour kCaptionText = Rgb(0, 0, 0);
constexpr Colour kBarBack = Rgb(255, 255, 255);

const char kDegree[] = "\xB0";
// The right edge of a page's content, in pixels.
constexpr int kPageRight = kTabLeftPx + kTabWidthPx - 14;
constexpr Colour kNoColour = 0xFFFFFFFF;

// Lays controls out in pixels on the form and records their page and panel.
class CBuilder {
public:
    CBuilder(CForm& frm, CMainWindow& w) : frm_(frm), w_(w) {}

    int Tx(int px) const { return px * frm_.TwipsPerPixelX(); }
    int Ty(int px) const { return px * frm_.TwipsPerPixelY(); }

    CControl& Add(ControlKind kind, const std::string& name, int index, int x, int y, int width,
                  int height) {
        CControl& c = frm_.Add(kind, name, index);
        c.Move(Tx(x), Ty(y), Tx(width), Ty(height));
        if (page_ >= 0) w_.AddToPage(c, page_);
        if (panel_) w_.AddToPanel(*panel_, c);
        if (outer_ && outer_ != panel_) w_.AddToPanel(*outer_, c);
        return c;
    }
    CControl& Label(const std::string& name, int index, int x, int y, int width,
                    const std::string& caption, Colour back = kNoColour, Colour text = kCaptionText,
                    int height = 18) {
        CControl& c = Add(ControlKind::Label, name, index, x, y, width, height);
        c.SetCaption(caption);
        c.SetBackColor(back != kNoColour ? back : Back());
        c.SetForeColor(text);
        return c;
    }
    CControl& Spin(const std::string& name, int index, int x, int y, int min, int max, int step,
                   int value) {
        CControl& c = Add(ControlKind::UpDown, name, index, x, y, 17, 22);
        c.SetRange(min, max);
        c.SetIncrement(step);
        c.SetValue(value);
        return c;
    }
    CControl& Image(const std::string& name, int index, int x, int y, int width, int height,
                    const std::string& picture) {
        CControl& c = Add(ControlKind::Image, name, index, x, y, width, height);
        c.SetPicture(picture);
        return c;
    }
    CControl& Frame(const std::string& name, int index, int x, int y, int width, int height,
                    const std::string& caption) {
        CControl& c = Add(ControlKind::Frame, name, index, x, y, width, height);
        c.SetCaption(caption);
        c.SetBackColor(Back());
        return c;
    }
    CControl& Check(const std::string& name, int index, int x, int y, int width,
                    const std::string& caption) {
        CControl& c = Add(ControlKind::CheckBox, name, index, x, y, width, 18);
        c.SetCaption(caption);
        c.SetBackColor(Back());
        return c;
    }
    // The background under a control: the page's or the skin's.
    Colour Back() const { return page_ >= 0 ? kPageBack : kCaptionBack; }

    void Page(int page) { page_ = page; }
    // Controls added from now on lie in this panel (and in the outer one).
    void Panel(CControl* panel) { panel_ = panel; }
    void Outer(CControl* outer) { outer_ = outer; }

private:
    CForm& frm_;
    CMainWindow& w_;
    int page_ = -1;
    CControl* panel_ = nullptr;
    CControl* outer_ = nullptr;
};

// A small pointing hand: a filled arrow toward the bar on the left.
void DrawHand(ISurface& s) {
    s.Fill(0, 0, s.Width(), s.Height(), Rgb(239, 239, 239));
    const int mid = s.Height() / 2;
    for (int x = 0; x < s.Width(); ++x) {
        const int half = x < mid ? x : mid;
        s.Line(x, mid - half, x, mid + half + 1, Rgb(0, 0, 128));
    }
}

void BuildTitle(CBuilder& b) {
    CControl& title = b.Label("lblTitle", -1, 16, 10, 200, "Tranqo V5");
    title.SetBold(true);
    for (int i = 0; i < 3; ++i) {
        CControl& ball = b.Image("imgBall", i, kMainWidthPx - 66 + i * 18, 12, 13, 13,
                                 "PIC_BALL_" + std::to_string(i) + "0");
        static const char* const tips[] = {"About Tranqo", "Hide to the tray", "Exit"};
        ball.SetToolTip(tips[i]);
    }
}

// Page 0: three temperature rows, then three fan rows; each row reads
// name, value, unit, bar, limit and the limit's editor from left to right.
void BuildMonitorPage(CBuilder& b) {
    b.Page(kPageMonitor);
    const int name = 20, value = 126, unit = 182, bar = 214, spin = kPageRight - 17,
              limit = spin - 52, barWidth = limit - 16 - bar;
    b.Label("lblSection", 0, name, 66, 90, "Temperature");
    b.Label("lblTempScale", 0, bar - 2, 66, 30, "0");
    b.Label("lblTempScale", 1, bar + barWidth - 22, 66, 26, "100");
    b.Label("lblSection", 1, limit, 66, 60, "High limit");
    for (int i = 0; i < 3; ++i) {
        const int y = 88 + 36 * i;
        b.Label("lblTempLabel", i, name, y + 6, 100, "", kNameBack, kNameText);
        b.Label("lblCurTemp", i, value, y + 6, 52, "", kValueBack, kValueText);
        b.Label("lblC", i, unit, y + 6, 24, std::string(kDegree) + "C");
        b.Image("imgTempBar", i, bar, y + 17, barWidth, 8, "PIC_TEMPBAR");
        b.Image("picTempLimit", i, bar + barWidth * 70 / 100 - 1, y + 15, 2, 12, "PIC_TEMPLIMIT");
        b.Image("imgTempIndex", i, bar - 8, y, 16, 16, "FACE_COOL");
        b.Label("lblTempHiLimit", i, limit, y + 6, 46, "", kLimitBack, kValueText);
        b.Spin("updTempHiLimit", i, spin, y + 4, 0, 212, 1, 70).SetToolTip("Adjust Warning Cue");
    }
    b.Label("lblSection", 2, name, 206, 90, "Fan");
    b.Label("lblSection", 3, limit, 206, 60, "Low limit");
    for (int i = 0; i < 3; ++i) {
        const int y = 226 + 34 * i;
        b.Label("lblFanLabel", i, name, y, 100, "", kNameBack, kNameText);
        b.Label("lblCurFanSpeed", i, value, y, 52, "", kValueBack, kValueText);
        b.Label("lblFanRpm", i, unit, y, 26, "rpm");
        CControl& box =
            b.Add(ControlKind::PictureBox, "picFanSpeedBar", i, bar, y + 5, barWidth, 8);
        box.SetBackColor(kBarBack);
        box.Canvas().Fill(0, 0, box.Canvas().Width(), box.Canvas().Height(), kBarBack);
        b.Image("imgFanSpeedBarOra", i, bar, y + 5, barWidth, 8, "PIC_FANBAR_ORA");
        b.Image("imgFanSpeedBar", i, bar, y + 5, barWidth, 8, "PIC_FANBAR");
        b.Label("lblFanLoLimit", i, limit, y, 46, "", kLimitBack, kValueText);
        b.Spin("updFanLoLimit", i, spin, y - 2, 500, 10000, 100, 1500)
            .SetToolTip("Adjust Warning Cue");
    }
}

// Page 1: two voltage pages of four rows in one place; updVoltSwap switches.
void BuildVoltagePage(CBuilder& b) {
    b.Page(kPageVoltage);
    const int left = 16, top = 62, width = kPageRight - 24 - left, height = 286;
    for (int p = 0; p < 2; ++p) {
        CControl& fra = b.Frame("fraVoltage", p, left, top, width, height,
                                p == 0 ? "Voltages 1-4" : "Voltages 5-8");
        b.Panel(&fra);
        b.Label("lblVoltHeader", p * 4 + 0, 26, top + 18, 80, "Voltage");
        b.Label("lblVoltHeader", p * 4 + 1, 126, top + 18, 100, "History");
        b.Label("lblVoltHeader", p * 4 + 2, 370, top + 18, 70, "High limit");
        b.Label("lblVoltHeader", p * 4 + 3, 450, top + 18, 70, "Low limit");
        for (int r = 0; r < kVoltRowsPerPage; ++r) {
            const int i = p * 4 + r;
            const int y = top + 42 + 60 * r;
            b.Label("lblVoltLabel", i, 26, y + 4, 90, "", kNameBack, kNameText);
            b.Label("lblCurVolt", i, 26, y + 26, 62, "", kValueBack, kValueText);
            b.Label("lblV", i, 90, y + 26, 14, "V");
            CControl& graph = b.Add(ControlKind::PictureBox, "picVoltWaveForm", i, 126, y, 230, 52);
            graph.Canvas().Fill(0, 0, graph.Canvas().Width(), graph.Canvas().Height(), 0);
            b.Label("lblVoltHiLimit", i, 370, y + 15, 52, "", kLimitBack, kValueText);
            b.Spin("updVoltHiLimit", i, 424, y + 13, -20000, 20000, 10, 0);
            b.Label("lblVoltLoLimit", i, 450, y + 15, 52, "", kLimitBack, kValueText);
            b.Spin("updVoltLoLimit", i, 504, y + 13, -20000, 20000, 10, 0);
        }
        b.Panel(nullptr);
    }
    CControl& swap =
        b.Add(ControlKind::UpDown, "updVoltSwap", -1, kPageRight - 17, top + 120, 17, 44);
    swap.SetRange(0, 1);
    // Each step, up or down, shows the other page.
    swap.SetWraps(true);
    swap.SetEnabled(false);
    swap.SetToolTip("Show the other voltages");
}

// Page 2: one panel per fan with its control switch, animation, speed,
// calibration badge, mode tabs over the Simple, Smart and Manual panels, and
// the calibration buttons; the calibration graph lies behind the mode panels.
void BuildTranqoPage(CBuilder& b, CForm& frm) {
    b.Page(kPageTranqo);
    const int panelWidth = 182;
    for (int n = 0; n < 3; ++n) {
        const int ox = 14 + n * (panelWidth + 4), oy = 60;
        CControl& fra = b.Frame("fraTranqo", n, ox, oy, panelWidth, 290, "");
        b.Outer(&fra);
        b.Panel(&fra);
        CControl& cal =
            b.Add(ControlKind::PictureBox, "picCalibrate", n, ox + 21, oy + 116, 140, 140);
        cal.Canvas().Fill(0, 0, cal.Canvas().Width(), cal.Canvas().Height(), Rgb(255, 255, 255));
        cal.ZOrder(1);
        b.Check("chkEnableControl", n, ox + 8, oy + 18, 160, " Speed control");
        b.Image("imgEnableControl", n, ox + 8, oy + 21, 13, 13, "PIC_CHECK_0");
        b.Add(ControlKind::Animation, "aniFan", n, ox + 8, oy + 42, 48, 48);
        CControl& stopped = b.Image("imgFanStopped", n, ox + 8, oy + 42, 48, 48, "PIC_FAN_STOPPED");
        stopped.SetVisible(false);
        b.Label("lblTranqoFanSpeed", n, ox + 66, oy + 46, 52, "", kValueBack, kValueText);
        b.Label("lblTranqoFanRpm", n, ox + 122, oy + 46, 26, "rpm");
        b.Label("lblCalibrated", n, ox + 66, oy + 70, 82, "Not Calibrd", Rgb(224, 224, 224),
                Rgb(255, 0, 0));
        b.Image("imgFanMode", n, ox + 158, oy + 46, 16, 16, "PIC_FAN_S");
        CControl& tabs = b.Add(ControlKind::TabStrip, "tabFanMode", n, ox + 4, oy + 94, 174, 22);
        tabs.SetTabs({"Simple", "Smart", "Manual"});
        tabs.ZOrder(0); // tab strips start behind their siblings

        const int px = ox + 4, py = oy + 118, pw = 174, ph = 134;
        const int barTop = py + 16, barHeight = 110;
        // Simple: a hand beside the bar sets the target speed.
        CControl& simple = b.Frame("fraSimple", n, px, py, pw, ph, "");
        b.Panel(&simple);
        b.Label("lblSimpleScale", n * 2, px + 44, barTop, 40, "100%");
        b.Label("lblSimpleScale", n * 2 + 1, px + 44, barTop + barHeight - 18, 40, "0%");
        CControl& sbar =
            b.Add(ControlKind::PictureBox, "picSimpleBar", n, px + 14, barTop, 12, barHeight);
        sbar.Canvas().Fill(0, 0, sbar.Canvas().Width(), sbar.Canvas().Height(), Rgb(136, 255, 136));
        b.Image("imgSimpleIndex", n, px + 4, barTop + 4, 9, 6, "PIC_TEMPINDEX");
        CControl& hand = b.Add(ControlKind::PictureBox, "picHand", n, px + 27, barTop + 4, 12, 9);
        DrawHand(hand.Canvas());
        // The target's tip box shows above the hand while it is dragged.
        CControl& tip =
            b.Label("txtSimpleTip", n, px + 40, barTop + 30, 90, "", kLimitBack, kValueText, 16);
        tip.SetVisible(false);

        // Smart: a marker on three levels.
        b.Panel(&fra);
        CControl& smart = b.Frame("fraSmart", n, px, py, pw, ph, "");
        b.Panel(&smart);
        CControl& mbar =
            b.Add(ControlKind::PictureBox, "picSmartBar", n, px + 14, barTop, 12, barHeight);
        mbar.Canvas().Fill(0, 0, mbar.Canvas().Width(), mbar.Canvas().Height(), Rgb(208, 224, 255));
        b.Image("imgSmartIndex", n, px + 4, barTop + barHeight / 2 - 3, 9, 6, "PIC_TEMPINDEX");
        static const char* const levels[] = {"Normal", "Silent", "Ultimate"};
        for (int k = 0; k < 3; ++k)
            b.Label("lblSmartLevel", n * 3 + k, px + 32, barTop + barHeight * (2 * k + 1) / 6 - 9,
                    70, levels[k]);
        smart.SetVisible(false);

        // Manual: four temperature markers on a bar, highest on top.
        b.Panel(&fra);
        CControl& manual = b.Frame("fraManual", n, px, py, pw, ph, "");
        b.Panel(&manual);
        b.Image("imgManualBar", n, px + 14, barTop, 12, barHeight, "PIC_TEMPBAR");
        static const int defaults[] = {65, 55, 45, 35};
        for (int k = 0; k < 4; ++k) {
            const int i = n + 3 * k;
            const int centre = barTop + 4 + (barHeight - 8) * (80 - defaults[k]) / 55;
            // A line's width and height are its end point.
            b.Add(ControlKind::Line, "lineManualIndex", i, px + 26, centre, px + 70, centre);
            b.Image("imgManualIndex", i, px + 4, centre - 4, 9, 8, "PIC_TEMPINDEX");
            CControl& lbl =
                b.Label("lblManualIndex", i, px + 72, centre - 9, 48,
                        std::to_string(defaults[k]) + kDegree + "C", kLimitBack, kValueText);
            lbl.SetTag(std::to_string(defaults[k]));
        }
        manual.SetVisible(false);
        b.Panel(&fra);

        // Stop lies under Calibrate until a calibration brings it to the front
        // (a later sibling window is the lower one).
        b.Add(ControlKind::StyledButton, "btnStopCalibrate", n, ox + 8, oy + 258, 106, 24)
            .SetCaption("Stop");
        b.Add(ControlKind::StyledButton, "btnCalibrate", n, ox + 8, oy + 258, 106, 24)
            .SetCaption("Calibrate");
        b.Add(ControlKind::StyledButton, "btnCloseCalibrate", n, ox + 118, oy + 258, 56, 24)
            .SetCaption("Close");
        b.Panel(nullptr);
        b.Outer(nullptr);
    }
    b.Check("chkLogarithm", -1, 20, kTabTopPx + 326, 200, " Logarithmic duty axis")
        .SetVisible(false);
    (void)frm;
}

// Page 3: the five options with their pictures, the warning sound, the
// reading intervals and the tray reading.
void BuildOptionsPage(CBuilder& b) {
    b.Page(kPageOptions);
    b.Frame("fraOptions", -1, 16, 62, kPageRight - 16, 150, "Options");
    struct Option {
        const char* box;
        const char* picture;
        const char* caption;
    };
    static const Option options[] = {
        {"chkAutoRun", "picCheckAutoRun", " Launch on Startup"},
        {"chkTopMost", "picCheckTopMost", " Always on Top"},
        {"chkStartMinimized", "picCheckStartMinimized", " Launch Minimized"},
        {"chkShowTempInF", "picCheckShowTempInF",
         " Show Temperature in \xB0"
         "F"},
        {"chkWarningSound", "picCheckWarningSound", " Warning Sound Effect"},
    };
    for (int k = 0; k < 5; ++k) {
        const int y = 84 + 24 * k;
        b.Check(options[k].box, -1, 30, y, 200, options[k].caption);
        // The pictures lie on the box's own square and show the same state.
        b.Image(options[k].picture, 0, 30, y + 2, 13, 13, "PIC_CHECK_0");
        CControl& on = b.Image(options[k].picture, 1, 30, y + 2, 13, 13, "PIC_CHECK_1");
        on.SetVisible(false);
    }
    CControl& wave =
        b.Add(ControlKind::ComboBox, "cboSelectWave", -1, 240, 84 + 24 * 4 - 2, 140, 22);
    for (const char* e :
         {"Siren1", "Siren2", "Bird", "Dog", "Rooster", "Sheep", "Wolf", "Customize..."})
        wave.AddItem(e);
    wave.ZOrder(0);

    const int half = (kPageRight - 16 - 8) / 2;
    b.Frame("fraIntervals", -1, 16, 220, half, 118, "Reading intervals");
    static const char* const what[] = {"Fans", "Temperatures", "Voltages"};
    static const char* const values[] = {"0.5", "1.0", "1.0"};
    static const int ms[] = {500, 1000, 1000};
    for (int k = 0; k < 3; ++k) {
        const int y = 244 + 28 * k;
        b.Label("lblIntervalCaption", k, 28, y + 2, 90, what[k]);
        b.Label("lblInterval", k, 124, y + 2, 40, values[k], kLimitBack, kValueText);
        b.Label("lblIntervalUnit", k, 166, y + 2, 20, "s");
        b.Spin("updInterval", k, 190, y, 100, 60000, ms[k] > 1000 ? 500 : 100, ms[k]);
    }
    b.Frame("fraTray", -1, 24 + half, 220, half, 118, "Tray icon shows");
    b.Add(ControlKind::ImageCombo, "imgcboTray", -1, 36 + half, 246, half - 24, 22);
}

// Page 4: ten rows of system information.
void BuildInfoPage(CBuilder& b) {
    b.Page(kPageInfo);
    b.Frame("fraSysInfo", -1, 16, 62, kPageRight - 16, 284, "System information");
    static const char* const captions[] = {
        "Login User:", "CPU Type:",     "MB Model Name:", "Super IO Chip:", "OS Platform:",
        "OS Version:", "BIOS Version:", "BIOS Date:",     "CPU Frequency:", "CPU CodeName:"};
    for (int r = 0; r < 10; ++r) {
        const int y = 84 + 25 * r;
        b.Label("lblSysInfoCaption", r, 28, y, 100, captions[r]).SetBold(true);
        b.Label("lblSysInfo", r, 132, y, kPageRight - 12 - 132, "", kNameBack, kValueText);
    }
}

} // namespace

namespace {
std::map<const CForm*, CMainWindow*>& Windows() {
    static std::map<const CForm*, CMainWindow*> windows;
    return windows;
}
} // namespace

CMainWindow::CMainWindow(CForm& frm) : frm_(frm) {
    Windows()[&frm] = this;
}

CMainWindow::~CMainWindow() {
    auto it = Windows().find(&frm_);
    if (it != Windows().end() && it->second == this) Windows().erase(it);
}

CMainWindow* MainWindowOf(const CForm& frm) {
    auto it = Windows().find(&frm);
    return it == Windows().end() ? nullptr : it->second;
}

void CMainWindow::Shift(CControl& c, int dx) {
    if (c.Kind() == ControlKind::Line)
        c.Move(c.Left() + dx, c.Top(), c.Width() + dx, c.Height());
    else
        c.SetLeft(c.Left() + dx);
}

void CMainWindow::AddToPage(CControl& c, int page) {
    if (page < 0 || page >= kMainPages) return;
    pageOf_[&c] = page;
    pages_[page].push_back(&c);
    if (page != current_) Shift(c, -kOffPageTwips);
}

void CMainWindow::AddToPanel(CControl& frame, CControl& c) {
    if (&frame == &c) return;
    panels_[&frame].push_back(&c);
    if (panelShifted_[&frame]) Shift(c, -kOffPageTwips);
}

int CMainWindow::PageOf(const CControl& c) const {
    auto it = pageOf_.find(&c);
    return it == pageOf_.end() ? -1 : it->second;
}

void CMainWindow::ShowPage(int page) {
    if (page < 0 || page >= kMainPages || page == current_) return;
    for (CControl* c : pages_[current_])
        Shift(*c, -kOffPageTwips);
    for (CControl* c : pages_[page])
        Shift(*c, kOffPageTwips);
    current_ = page;
}

const std::vector<CControl*>& CMainWindow::PanelControls(const CControl& frame) const {
    static const std::vector<CControl*> none;
    auto it = panels_.find(&frame);
    return it == panels_.end() ? none : it->second;
}

void CMainWindow::ShowPanel(CControl& frame, bool visible) {
    frame.SetVisible(visible);
    bool& shifted = panelShifted_[&frame];
    if (shifted == !visible) return;
    shifted = !visible;
    for (CControl* c : PanelControls(frame))
        Shift(*c, visible ? kOffPageTwips : -kOffPageTwips);
}

void CMainWindow::MovePanel(CControl& frame, int left, int top) {
    const int dx = left - frame.Left(), dy = top - frame.Top();
    frame.Move(left, top, frame.Width(), frame.Height());
    for (CControl* c : PanelControls(frame)) {
        if (c->Kind() == ControlKind::Line)
            c->Move(c->Left() + dx, c->Top() + dy, c->Width() + dx, c->Height() + dy);
        else
            c->Move(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    }
}

void SetTabHeight(CForm& frm, int tabHeightPx) {
    const int ty = frm.TwipsPerPixelY();
    if (CControl* tab = frm.Find("SSTab1")) tab->SetHeight(tabHeightPx * ty);
    if (CControl* expand = frm.Find("chkExpand"))
        expand->SetTop((kTabTopPx + tabHeightPx + 8) * ty);
    frm.Move(frm.Left(), frm.Top(), frm.Width(), (tabHeightPx + kMainExtraHeightPx) * ty);
}

std::unique_ptr<CMainWindow> CreateFrmMain(CForm& frm) {
    auto w = std::make_unique<CMainWindow>(frm);
    frm.SetCaption("Tranqo V5");
    frm.SetBorderless(true);
    frm.Move(frm.Left(), frm.Top(), kMainWidthPx * frm.TwipsPerPixelX(),
             (kTabHeightPx + kMainExtraHeightPx) * frm.TwipsPerPixelY());
    modGUI::DrawMacStyle(frm.Canvas());
    modGUI::DrawRim(frm.Canvas());

    CBuilder b(frm, *w);
    BuildTitle(b);
    CControl& tab = b.Add(ControlKind::TabStrip, "SSTab1", -1, kTabLeftPx, kTabTopPx, kTabWidthPx,
                          kTabHeightPx);
    tab.SetTabs({"Monitor", "Voltages", "Fan Control", "Options", "Information"});
    BuildMonitorPage(b);
    BuildVoltagePage(b);
    BuildTranqoPage(b, frm);
    BuildOptionsPage(b);
    BuildInfoPage(b);
    b.Page(-1);
    b.Check("chkExpand", -1, 16, kTabTopPx + kTabHeightPx + 8, 90, " Expand");
    for (int i = 0; i < 2; ++i) {
        CControl& line = b.Add(ControlKind::Line, "lineSeparator", i, 0, 0, 0, 0);
        const int y = kTabTopPx + kTabHeightPx + 4 + i * 3;
        line.Move(b.Tx(12), b.Ty(y), b.Tx(kMainWidthPx - 12), b.Ty(y));
        line.SetVisible(false);
    }
    // The voltage pages share one place; the second waits for updVoltSwap.
    w->ShowPanel(frm("fraVoltage", 1), false);
    for (int n = 0; n < 3; ++n) {
        w->ShowPanel(frm("fraSmart", n), false);
        w->ShowPanel(frm("fraManual", n), false);
        // A fan's panel shows once discovery has found the fan.
        w->ShowPanel(frm("fraTranqo", n), false);
    }
    return w;
}

} // namespace zaza
