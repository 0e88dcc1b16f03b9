// The two feature-set words of the Wi-Fi suite, read from the registry when the object is built,
// and one-bit tests on them. The bits carry no names; each test is named by its word and bit.
#pragma once

class CFeatureSet {
public:
    // Reads "FeatureSet1" and "FeatureSet2" of HKLM\SOFTWARE\VELTO\Wireless\GUIConfiguration;
    // a word that cannot be read is 0.
    CFeatureSet();
    ~CFeatureSet();

    // Each answers 1 or 0.
    int IsSet1Bit0Or1() const;  // bit 0 or bit 1 of FeatureSet1 set
    int IsSet1Bit1() const;
    int IsSet1Bit2() const;
    int IsSet1Bit3() const;
    int IsSet1Bit4() const;
    int IsSet1Bit5() const;
    int IsSet1Bit6() const;
    int IsSet1Bit7() const;
    int IsSet1Bit8() const;
    int IsSet1Bit9() const;
    int IsSet1Bit10() const;
    int IsSet1Bit11() const;
    int IsSet1Bit12() const;
    int IsSet1Bit13() const;
    int IsSet1Bit14() const;
    int IsSet1Bit15() const;
    int IsSet1Bit16() const;
    int IsSet1Bit17() const;
    int IsSet1Bit18() const;
    int IsSet1Bit19() const;
    int IsSet1Bit20() const;
    int IsSet1Bit21() const;
    int IsSet1Bit22() const;
    int IsSet1Bit23() const;
    int IsSet1Bit24() const;
    int IsClear2Bit0() const;
    int IsClear2Bit1() const;
    int IsClear2Bit2() const;
    int IsClear2Bit3() const;
    int IsClear2Bit4() const;
    int IsClear2Bit7() const;
    int IsClear2Bit8() const;
    int IsClear2Bit16() const;
    int IsSet2Bit9() const;
    int IsSet2Bit17() const;
    int IsSet2Bit18() const;
    int IsSet2Bit19() const;
    int IsSet2Bit20() const;
    int IsSet2Bit21() const;
    int IsSet2Bit22() const;
    int IsClear2Bit4OrSet2Bit21() const;
    int IsAlwaysOff() const;         // always 0
    int IsVoipQosSupported() const;  // always 1, whatever the words hold

    unsigned long m_dwFeatureSet1;
    unsigned long m_dwFeatureSet2;
};
