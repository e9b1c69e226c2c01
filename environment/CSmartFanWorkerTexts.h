// The log lines of the smart fan workers. The worker's own lines are
// Traditional Chinese in the Big5 code page (950), stored as escaped bytes so
// that the source stays plain ASCII whatever editor opens it and the 8-bit
// library hands the list the bytes it displays. Each line carries its text
// and meaning in the comment above it.
#pragma once

inline constexpr char kSmartFanSeparator[] = "---------------------------------";

// 超過臨界值, 直接跳到第五段轉速  (above Max: straight to the fifth speed stage)
inline constexpr char kSmartFanOverMax[] =
    "\xb6\x57\xb9\x4c\xc1\x7b\xac\xc9\xad\xc8, "
    "\xaa\xbd\xb1\xb5\xb8\xf5\xa8\xec\xb2\xc4\xa4\xad\xac\x71\xc2\xe0\xb3\x74";
// 檢查未超過超過臨界值  (checked: not above Max)
inline constexpr char kSmartFanWithinMax[] =
    "\xc0\xcb\xac\x64\xa5\xbc\xb6\x57\xb9\x4c\xb6\x57\xb9\x4c\xc1\x7b\xac\xc9\xad\xc8";
// 寫入最新風扇轉速等級: %d(%02X)  (step written: step, duty in hexadecimal)
inline constexpr char kSmartFanStepWritten[] =
    "\xbc\x67\xa4\x4a\xb3\xcc\xb7\x73\xad\xb7\xae\xb0\xc2\xe0\xb3\x74\xb5\xa5\xaf\xc5: %d(%02X)";
// 目前溫度 %.1f 度C, 溫度不變  (temperature now %.1f C, unchanged)
inline constexpr char kSmartFanSteadyTemp[] = "\xa5\xd8\xab\x65\xb7\xc5\xab\xd7 %.1f \xab\xd7"
                                              "C, \xb7\xc5\xab\xd7\xa4\xa3\xc5\xdc";
// CPU Loading 小於60且未到第0級, setp 降一級  (load below 60 and not at step 0: one step down)
inline constexpr char kSmartFanSteadyCpuDown[] = "CPU Loading \xa4\x70\xa9\xf3"
                                                 "60\xa5\x42\xa5\xbc\xa8\xec\xb2\xc4"
                                                 "0\xaf\xc5, setp \xad\xb0\xa4\x40\xaf\xc5";
// CPU Loading 大於60或已是第0級, setp 不下降  (load above 60 or at step 0: no step down)
inline constexpr char kSmartFanSteadyCpuKeep[] = "CPU Loading \xa4\x6a\xa9\xf3"
                                                 "60\xa9\xce\xa4\x77\xac\x4f\xb2\xc4"
                                                 "0\xaf\xc5, setp \xa4\xa3\xa4\x55\xad\xb0";
// 溫度已達危險區域, setp升二級  (danger zone reached: two steps up)
inline constexpr char kSmartFanDangerUpTwo[] = "\xb7\xc5\xab\xd7\xa4\x77\xb9\x46\xa6\x4d\xc0\x49"
                                               "\xb0\xcf\xb0\xec, setp\xa4\xc9\xa4\x47\xaf\xc5";
// 溫度已達警戒區域, setp升一級  (warning zone reached: one step up)
inline constexpr char kSmartFanSteadyWarningUp[] =
    "\xb7\xc5\xab\xd7\xa4\x77\xb9\x46\xc4\xb5\xa7\xd9\xb0\xcf\xb0\xec, "
    "setp\xa4\xc9\xa4\x40\xaf\xc5";
// 目前溫度 %.1f 度C, 上升 %.1f 度C  (temperature now %.1f C, up %.1f C)
inline constexpr char kSmartFanRisingTemp[] = "\xa5\xd8\xab\x65\xb7\xc5\xab\xd7 %.1f \xab\xd7"
                                              "C, \xa4\x57\xa4\xc9 %.1f \xab\xd7"
                                              "C";
// CPU Loading 大於70, setp 升一級  (load above 70: one step up)
inline constexpr char kSmartFanRisingCpuUp[] = "CPU Loading \xa4\x6a\xa9\xf3"
                                               "70, setp \xa4\xc9\xa4\x40\xaf\xc5";
// CPU Loading 小於70, setp 不上升  (load below 70: no step up)
inline constexpr char kSmartFanRisingCpuKeep[] = "CPU Loading \xa4\x70\xa9\xf3"
                                                 "70, setp \xa4\xa3\xa4\x57\xa4\xc9";
// 溫度上升度數大於 Interval/2, setp 升一級  (rise above Interval/2: one step up)
inline constexpr char kSmartFanRisingRateUp[] =
    "\xb7\xc5\xab\xd7\xa4\x57\xa4\xc9\xab\xd7\xbc\xc6\xa4\x6a\xa9\xf3 Interval/2, setp "
    "\xa4\xc9\xa4\x40\xaf\xc5";
// 溫度上升度數不大於 Interval/2, setp 不變  (rise not above Interval/2: step kept)
inline constexpr char kSmartFanRisingRateKeep[] =
    "\xb7\xc5\xab\xd7\xa4\x57\xa4\xc9\xab\xd7\xbc\xc6\xa4\xa3\xa4\x6a\xa9\xf3 Interval/2, setp "
    "\xa4\xa3\xc5\xdc";
// 溫度在警戒區域, setp升一級  (in the warning zone: one step up)
inline constexpr char kSmartFanRisingWarningUp[] =
    "\xb7\xc5\xab\xd7\xa6\x62\xc4\xb5\xa7\xd9\xb0\xcf\xb0\xec, setp\xa4\xc9\xa4\x40\xaf\xc5";
// 溫度在安全區域, setp不變  (in the safe zone: step kept)
inline constexpr char kSmartFanRisingSafeKeep[] =
    "\xb7\xc5\xab\xd7\xa6\x62\xa6\x77\xa5\xfe\xb0\xcf\xb0\xec, setp\xa4\xa3\xc5\xdc";
// 目前溫度 %.1f 度C, 下降 %.1f 度C  (temperature now %.1f C, down %.1f C)
inline constexpr char kSmartFanFallingTemp[] = "\xa5\xd8\xab\x65\xb7\xc5\xab\xd7 %.1f \xab\xd7"
                                               "C, \xa4\x55\xad\xb0 %.1f \xab\xd7"
                                               "C";
// CPU Loading 小於70且未到第0級, setp 降一級  (load below 70 and not at step 0: one step down)
inline constexpr char kSmartFanFallingCpuDown[] = "CPU Loading \xa4\x70\xa9\xf3"
                                                  "70\xa5\x42\xa5\xbc\xa8\xec\xb2\xc4"
                                                  "0\xaf\xc5, setp \xad\xb0\xa4\x40\xaf\xc5";
// CPU Loading 大於70或已是第0級, setp 不下降  (load above 70 or at step 0: no step down)
inline constexpr char kSmartFanFallingCpuKeep[] = "CPU Loading \xa4\x6a\xa9\xf3"
                                                  "70\xa9\xce\xa4\x77\xac\x4f\xb2\xc4"
                                                  "0\xaf\xc5, setp \xa4\xa3\xa4\x55\xad\xb0";
// 溫度下降度數大於 Interval/2, setp 降一級  (fall above Interval/2: one step down)
inline constexpr char kSmartFanFallingRateDown[] =
    "\xb7\xc5\xab\xd7\xa4\x55\xad\xb0\xab\xd7\xbc\xc6\xa4\x6a\xa9\xf3 Interval/2, setp "
    "\xad\xb0\xa4\x40\xaf\xc5";
// 溫度下降度數不大於 Interval/2, setp 不變  (fall not above Interval/2: step kept)
inline constexpr char kSmartFanFallingRateKeep[] =
    "\xb7\xc5\xab\xd7\xa4\x55\xad\xb0\xab\xd7\xbc\xc6\xa4\xa3\xa4\x6a\xa9\xf3 Interval/2, setp "
    "\xa4\xa3\xc5\xdc";
// 溫度在安全區域, setp降一級  (in the safe zone: one step down)
inline constexpr char kSmartFanSafeDown[] =
    "\xb7\xc5\xab\xd7\xa6\x62\xa6\x77\xa5\xfe\xb0\xcf\xb0\xec, setp\xad\xb0\xa4\x40\xaf\xc5";
// 溫度在警戒區域, setp不變  (in the warning zone: step kept)
inline constexpr char kSmartFanFallingWarningKeep[] =
    "\xb7\xc5\xab\xd7\xa6\x62\xc4\xb5\xa7\xd9\xb0\xcf\xb0\xec, setp\xa4\xa3\xc5\xdc";
// 溫度已達危險區域, setp不變  (in the danger zone: step kept)
inline constexpr char kSmartFanFallingDangerKeep[] =
    "\xb7\xc5\xab\xd7\xa4\x77\xb9\x46\xa6\x4d\xc0\x49\xb0\xcf\xb0\xec, setp\xa4\xa3\xc5\xdc";

// Lines of entering and leaving smart mode.
inline constexpr char kSmartFanInvoked[] = "Threading invoked!";
inline constexpr char kSmartFanSourceLabel[] =
    "Source Temperature Label No %d threading has be invoked!";
inline constexpr char kSmartFanTargetLabel[] = "Target Fan Label No %d threading has be invoked!";
inline constexpr char kSmartFanTempMin[] = "  Temp Min = %.1f'C\n";
inline constexpr char kSmartFanTempMax[] = "  Temp Max = %.1f'C\n";
inline constexpr char kSmartFanSilentLevel[] = "  Silent Level = %d\n";
inline constexpr char kSmartFanInitialStep[] = "  Initial Fan Step = %d\n";
inline constexpr char kSmartFanInterval[] = "  Interval = %d sec\n";
inline constexpr char kSmartFanFirstTemp[] = "First time temperature = %.1f'C\n";
inline constexpr char kSmartFanKilled[] = "Thread Killed!";
// A round whose source temperature could not be read: the fan is sent to
// its top step, as above Max, since nothing says it is cool enough.
inline constexpr char kSmartFanUnreadable[] = "Temperature unreadable, fan at top step";
