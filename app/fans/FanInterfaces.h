// The narrow pieces the fan features reach one another through: the user's
// choices for a fan (which the fan-control page holds and the fan modes
// read), a duty sent from the page's sliders, and a fan held out of the
// modes while a calibration sweeps it.
#pragma once

namespace zaza {

// The user's choices for fan slot n, as the fan-control page shows them.
class IFanModeInputs {
public:
    virtual ~IFanModeInputs() = default;
    // Speed control switched on.
    virtual bool ControlEnabled(int n) const = 0;
    // The Simple target speed (rpm): where the hand stands, or the saved
    // target until the hand is moved.
    virtual double SimpleTarget(int n) const = 0;
    // Manual threshold k (0 highest .. 3 lowest), in Celsius; the default
    // band (65, 55, 45, 35) until its marker has a place.
    virtual float ManualThreshold(int n, int k) const = 0;
    // The mode of the selected tab: 0 Simple, 1 Smart, 2 Manual; -1 for a
    // fan without mode tabs.
    virtual int SelectedMode(int n) const = 0;
};

// What the fan-control page sends to a fan.
class IFanDuty {
public:
    virtual ~IFanDuty() = default;
    // A duty from the page's sliders, kept within the fan's range; full duty
    // instead while the fan is not calibrated, its control is off or
    // protection holds it.
    virtual void SendDuty(int n, long duty) = 0;
    // Ends the smart worker of fan slot n (it leaves the fan at full duty).
    virtual void LeaveSmartMode(int n) = 0;
};

// A fan taken out of the modes while a calibration sweeps it.
class IFanHold {
public:
    virtual ~IFanHold() = default;
    // The modes' timer stops, the restart timer leaves fan n alone and its
    // smart worker ends.
    virtual void HoldFan(int n) = 0;
    // The fan goes back to its mode; the modes' timer runs again unless
    // resumeModes is false (a program that is ending keeps its timers off).
    virtual void ReleaseFan(bool resumeModes) = 0;
};

} // namespace zaza
