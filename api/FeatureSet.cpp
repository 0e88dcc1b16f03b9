/*
 * Takes a snapshot of two 32-bit registry words in the constructor and answers questions about
 * single bits of them. The tests read only the stored words, so a registry change shows up only in
 * an object built later. Two answers are constants that ignore the words.
 */
#include "api/FeatureSet.h"

#include <windows.h>

#include "suite/Hivora.h"

namespace {

constexpr char kFeatureSetKey[] = "SOFTWARE\\VELTO\\Wireless\\GUIConfiguration";

// Shifts the wanted bit down to position 0 and masks off the rest: for word 6 (binary 110), bit 1
// gives 1 and bit 0 gives 0. The bit number must stay below 32, the width of the word.
int BitSet(unsigned long word, unsigned bit) { return (word >> bit) & 1u ? 1 : 0; }
// An unreadable word is stored as 0, so each test built on this then answers 1, while those built
// on BitSet answer 0.
int BitClear(unsigned long word, unsigned bit) { return BitSet(word, bit) ? 0 : 1; }

}  // namespace

CFeatureSet::CFeatureSet() : m_dwFeatureSet1(0), m_dwFeatureSet2(0) {
    CRegistryEx registry;
    // A key that cannot be opened gives the defaults below.
    registry.OpenOnly(HKEY_LOCAL_MACHINE, kFeatureSetKey, KEY_ALL_ACCESS);
    m_dwFeatureSet1 = static_cast<unsigned long>(registry.GetDWord("FeatureSet1", 0));
    m_dwFeatureSet2 = static_cast<unsigned long>(registry.GetDWord("FeatureSet2", 0));
    registry.Close();
}

CFeatureSet::~CFeatureSet() = default;

// FeatureSet1 of 1, 2 or 3 gives 1; a value of 4 gives 0, since only bit 2 is set.
int CFeatureSet::IsSet1Bit0Or1() const {
    return BitSet(m_dwFeatureSet1, 0) || BitSet(m_dwFeatureSet1, 1) ? 1 : 0;
}

int CFeatureSet::IsSet1Bit1() const { return BitSet(m_dwFeatureSet1, 1); }
int CFeatureSet::IsSet1Bit2() const { return BitSet(m_dwFeatureSet1, 2); }
int CFeatureSet::IsSet1Bit3() const { return BitSet(m_dwFeatureSet1, 3); }
int CFeatureSet::IsSet1Bit4() const { return BitSet(m_dwFeatureSet1, 4); }
int CFeatureSet::IsSet1Bit5() const { return BitSet(m_dwFeatureSet1, 5); }
int CFeatureSet::IsSet1Bit6() const { return BitSet(m_dwFeatureSet1, 6); }
int CFeatureSet::IsSet1Bit7() const { return BitSet(m_dwFeatureSet1, 7); }
int CFeatureSet::IsSet1Bit8() const { return BitSet(m_dwFeatureSet1, 8); }
int CFeatureSet::IsSet1Bit9() const { return BitSet(m_dwFeatureSet1, 9); }
int CFeatureSet::IsSet1Bit10() const { return BitSet(m_dwFeatureSet1, 10); }
int CFeatureSet::IsSet1Bit11() const { return BitSet(m_dwFeatureSet1, 11); }
int CFeatureSet::IsSet1Bit12() const { return BitSet(m_dwFeatureSet1, 12); }
int CFeatureSet::IsSet1Bit13() const { return BitSet(m_dwFeatureSet1, 13); }
int CFeatureSet::IsSet1Bit14() const { return BitSet(m_dwFeatureSet1, 14); }
int CFeatureSet::IsSet1Bit15() const { return BitSet(m_dwFeatureSet1, 15); }
int CFeatureSet::IsSet1Bit16() const { return BitSet(m_dwFeatureSet1, 16); }
int CFeatureSet::IsSet1Bit17() const { return BitSet(m_dwFeatureSet1, 17); }
int CFeatureSet::IsSet1Bit18() const { return BitSet(m_dwFeatureSet1, 18); }
int CFeatureSet::IsSet1Bit19() const { return BitSet(m_dwFeatureSet1, 19); }
int CFeatureSet::IsSet1Bit20() const { return BitSet(m_dwFeatureSet1, 20); }
int CFeatureSet::IsSet1Bit21() const { return BitSet(m_dwFeatureSet1, 21); }
int CFeatureSet::IsSet1Bit22() const { return BitSet(m_dwFeatureSet1, 22); }
int CFeatureSet::IsSet1Bit23() const { return BitSet(m_dwFeatureSet1, 23); }
int CFeatureSet::IsSet1Bit24() const { return BitSet(m_dwFeatureSet1, 24); }

// These tests are inverted: 1 means that the bit is 0. FeatureSet2 of 1 makes this one answer 0,
// and a missing value makes it answer 1.
int CFeatureSet::IsClear2Bit0() const { return BitClear(m_dwFeatureSet2, 0); }
int CFeatureSet::IsClear2Bit1() const { return BitClear(m_dwFeatureSet2, 1); }
int CFeatureSet::IsClear2Bit2() const { return BitClear(m_dwFeatureSet2, 2); }
int CFeatureSet::IsClear2Bit3() const { return BitClear(m_dwFeatureSet2, 3); }
int CFeatureSet::IsClear2Bit4() const { return BitClear(m_dwFeatureSet2, 4); }
int CFeatureSet::IsClear2Bit7() const { return BitClear(m_dwFeatureSet2, 7); }
int CFeatureSet::IsClear2Bit8() const { return BitClear(m_dwFeatureSet2, 8); }
int CFeatureSet::IsClear2Bit16() const { return BitClear(m_dwFeatureSet2, 16); }

// Back to the direct sense for the same word: here a missing value answers 0.
int CFeatureSet::IsSet2Bit9() const { return BitSet(m_dwFeatureSet2, 9); }
int CFeatureSet::IsSet2Bit17() const { return BitSet(m_dwFeatureSet2, 17); }
int CFeatureSet::IsSet2Bit18() const { return BitSet(m_dwFeatureSet2, 18); }
int CFeatureSet::IsSet2Bit19() const { return BitSet(m_dwFeatureSet2, 19); }
int CFeatureSet::IsSet2Bit20() const { return BitSet(m_dwFeatureSet2, 20); }
int CFeatureSet::IsSet2Bit21() const { return BitSet(m_dwFeatureSet2, 21); }
int CFeatureSet::IsSet2Bit22() const { return BitSet(m_dwFeatureSet2, 22); }

// Only a word with bit 4 set and bit 21 clear gives 0. So 0x10 gives 0, while 0 and 0x200010 both
// give 1.
int CFeatureSet::IsClear2Bit4OrSet2Bit21() const {
    const int clear4 = IsClear2Bit4();
    const int set21 = IsSet2Bit21();
    return clear4 || set21 ? 1 : 0;
}

int CFeatureSet::IsAlwaysOff() const { return 0; }

// CheckComponentAvailable asks this when its feature test is requested; with a constant 1 the test
// does not refuse, and the result rests on the installed file.
int CFeatureSet::IsVoipQosSupported() const { return 1; }
