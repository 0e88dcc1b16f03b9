// What Corvanel.dll does for a program of the suite, shown on the all-users database: the program
// loads the installed module by its full path, finds the public functions by name and calls them;
// the first call creates the database with its default profiles; a profile is created, modified
// and deleted; the profiles are exported to a file, one is deleted and the file is imported back.
// Every result is printed by name.
//   scripts/wine-run --template build/wine/suite build/tests/profile_tour.exe
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Corvanel.h"
#include "api/ResultCodes.h"
#include "store/ProfileModel.h"
#include "tests/support/CorvanelModule.h"
#include "tests/support/Installation.h"

namespace {

using testsupport::CorvanelApi;
using testsupport::CorvanelModule;

// "PROFILE_E_NOT_FOUND (0x800432FC)"
std::string ResultName(unsigned long result) {
    // Stays in place when the result is neither PROFILE_S_OK nor in the table, so such a code
    // still prints with its number.
    const char* name = "an unknown code";
    if (result == PROFILE_S_OK) {
        name = "PROFILE_S_OK";
    } else if (const ResultCodeInfo* row = FindResultCode(result)) {
        name = row->name;
    }
    // snprintf cuts a longer text to 63 characters and a terminator instead of running past the
    // buffer. Returning std::string copies the text out before the buffer goes.
    char text[64];
    std::snprintf(text, sizeof(text), "%s (0x%08lX)", name, result);
    return text;
}

// The table's name of a value, or the value itself where the table has none.
std::string NameOr(const char* name, unsigned value) {
    // The null test has to come first, since a std::string must not be built from a null pointer.
    // A value 99 without a name becomes "#99".
    return name ? std::string(name) : "#" + std::to_string(value);
}
std::string CodecName(const WLAN_VOIP_QOS_PROFILE& profile) {
    return NameOr(CodecToName(profile.Codec), profile.Codec);
}
std::string UsageModelName(const WLAN_VOIP_QOS_PROFILE& profile) {
    return NameOr(UsageModelToName(profile.UsageModel), profile.UsageModel);
}

// "G729_8kbps, 20 ms, VOICE_DATA, VPN yes"
std::string Describe(const WLAN_VOIP_QOS_PROFILE& profile) {
    // Leaves out ProfileID: a profile about to be created has none yet, and Modify puts it in
    // front itself.
    return CodecName(profile) + ", " + std::to_string(profile.FrameRate) + " ms, " +
           UsageModelName(profile) + ", VPN " + (profile.UseVpn ? "yes" : "no");
}

void PrintTable(const std::vector<WLAN_VOIP_QOS_PROFILE>& profiles) {
    std::printf("\n   ID  codec               frame rate  usage model        VPN\n");
    for (const WLAN_VOIP_QOS_PROFILE& profile : profiles) {
        // The temporary strings behind the c_str() calls live until printf returns. The widths pad
        // short names but do not cut long ones.
        std::printf("  %3u  %-18s  %5u ms    %-17s  %s\n", profile.ProfileID,
                    CodecName(profile).c_str(), profile.FrameRate, UsageModelName(profile).c_str(),
                    profile.UseVpn ? "yes" : "no");
    }
    std::printf("\n");
}

bool FileExists(const std::string& path) {
    // True for a folder of that name too; any failure to read the attributes counts as absence.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The tour's calls, each printed as "call(argument) -> result, what it gave". A call whose result
// is not the one the tour expects makes the program end with 1.
class Tour {
public:
    explicit Tour(const CorvanelApi& api) : m_api(api) {}
    bool AsExpected() const { return m_asExpected; }

    unsigned long Count(unsigned long expectedResult = PROFILE_S_OK) {
        // The 0 is what the caller gets if the call fails without writing a count.
        unsigned long count = 0;
        const unsigned long result = m_api.Count(&count);
        Print("Wlan_VoIP_QueryNumQoSProfiles(&count)", result, expectedResult,
              result == PROFILE_S_OK ? ", count " + std::to_string(count) : std::string());
        return count;
    }

    std::vector<WLAN_VOIP_QOS_PROFILE> List() {
        unsigned long result = 0;
        // Profiles makes the calls and hands their result back through the pointer; the number
        // printed below is the size of the vector it returns.
        std::vector<WLAN_VOIP_QOS_PROFILE> profiles = CorvanelModule::Profiles(m_api, &result);
        Print("Wlan_VoIP_QueryQoSProfiles(records)", result, PROFILE_S_OK,
              ", " + std::to_string(profiles.size()) + " records written");
        return profiles;
    }

    // The profile is taken by value, so the ID that the module writes lands in this copy and
    // reaches the caller only as the return value.
    unsigned long Create(WLAN_VOIP_QOS_PROFILE profile, unsigned long expectedResult) {
        const std::string argument = "{" + Describe(profile) + "}";
        const unsigned long result = m_api.Create(&profile);
        Print("Wlan_VoIP_CreateQoSProfile(" + argument + ")", result, expectedResult,
              result == PROFILE_S_OK ? ", new ID " + std::to_string(profile.ProfileID)
                                     : std::string());
        return profile.ProfileID;
    }

    void Modify(WLAN_VOIP_QOS_PROFILE profile, unsigned long expectedResult) {
        const std::string argument =
            "{ID " + std::to_string(profile.ProfileID) + ", " + Describe(profile) + "}";
        // The module is called while Print's arguments are evaluated, so the change is already
        // done, or refused, when the line appears.
        Print("Wlan_VoIP_ModifyQoSProfile(" + argument + ")", m_api.Modify(&profile),
              expectedResult);
    }

    void Delete(unsigned long id, unsigned long expectedResult) {
        Print("Wlan_VoIP_DeleteQoSProfile(" + std::to_string(id) + ")", m_api.Delete(id),
              expectedResult);
    }

    void Export(const std::string& path) {
        const unsigned long result = m_api.Export(path.c_str());
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // The size is looked up only after a successful export. If the lookup fails, the size is
        // left out and the result is still checked. nFileSizeLow holds the low 32 bits, the whole
        // size of a file below 4 GB.
        const bool written = result == PROFILE_S_OK &&
                             GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
        const std::string outcome =
            written ? ", " + std::to_string(data.nFileSizeLow) + " bytes written" : std::string();
        Print("Wlan_VoIP_ExportQoSProfiles(\"" + path + "\")", result, PROFILE_S_OK, outcome);
    }

    void Import(const std::string& path) {
        Print("Wlan_VoIP_ImportQoSProfiles(\"" + path + "\")", m_api.Import(path.c_str()),
              PROFILE_S_OK);
    }

private:
    void Print(const std::string& call, unsigned long result, unsigned long expectedResult,
               const std::string& outcome = std::string()) {
        std::printf("  %s\n      -> %s%s\n", call.c_str(), ResultName(result).c_str(),
                    outcome.c_str());
        // A mismatch does not stop the tour. The flag only ever goes from true to false, so a
        // later call that succeeds cannot hide an earlier surprise.
        if (result != expectedResult) {
            std::printf("      (the tour expected %s)\n", ResultName(expectedResult).c_str());
            m_asExpected = false;
        }
    }

    // Only a reference is kept, so the functions must stay available as long as the tour; main
    // declares the module first, which destroys it last.
    const CorvanelApi& m_api;
    bool m_asExpected = true;
};

}  // namespace

int main() {
    std::printf("Corvanel.dll: the VoIP QoS profiles of the all-users database, as a program of "
                "the suite sees them\n\n");
    // The file is looked for before the first call, because that call creates it and the answer
    // would then always be "already there".
    const std::string database = testsupport::AllUsersDatabasePath();
    std::printf("Module:   %s\n", CorvanelModule::InstalledPath().c_str());
    std::printf("Database: %s (%s)\n\n", database.c_str(),
                FileExists(database) ? "already there" : "not there yet");

    CorvanelModule module;
    if (!module.Loaded()) {
        std::printf("The module or one of its functions cannot be found.\n");
        return 1;
    }
    Tour tour(module.Public());

    std::printf("First use: the first call creates the database with its default profiles\n");
    tour.Count();
    std::printf("  The database file is %s.\n",
                FileExists(database) ? "there now" : "still missing");
    PrintTable(tour.List());

    std::printf("One profile created, modified and deleted, the count after each\n");
    // Zeroed, so ProfileID is 0 until Create returns the one the module assigned; Modify and the
    // deletes below rely on it.
    WLAN_VOIP_QOS_PROFILE profile{};
    profile.Codec = G729_8kbps;
    profile.FrameRate = 20;
    profile.UsageModel = VOICE_DATA;
    profile.UseVpn = 1;
    profile.ProfileID = tour.Create(profile, PROFILE_S_OK);
    tour.Count();

    profile.Codec = G722_64kbps;
    profile.FrameRate = 10;
    profile.UsageModel = AUDIO_CONFERENCE;
    profile.UseVpn = 0;
    tour.Modify(profile, PROFILE_S_OK);
    // Listed afresh, so the line shows what the database holds and not the local copy passed to
    // Modify.
    for (const WLAN_VOIP_QOS_PROFILE& stored : tour.List()) {
        if (stored.ProfileID == profile.ProfileID) {
            std::printf("  Profile %u now reads {%s}.\n", stored.ProfileID,
                        Describe(stored).c_str());
        }
    }
    tour.Count();

    tour.Delete(profile.ProfileID, PROFILE_S_OK);
    tour.Count();

    std::printf("\nThe profiles exported to a file, one deleted, the file imported back\n");
    const std::string exportFile = "C:\\ProgramData\\Velto\\Wireless\\QoSProfiles.exp";
    // The export has to precede the delete, so that the file still holds profile 7 for the import
    // to bring back. The delete expects success: without a profile 7 the program ends with 1.
    tour.Export(exportFile);
    tour.Delete(7, PROFILE_S_OK);
    tour.Count();
    tour.Import(exportFile);
    tour.Count();
    PrintTable(tour.List());

    std::printf("What a refusal looks like\n");
    // This profile was deleted before the export, so the file just imported did not contain it
    // either.
    tour.Delete(profile.ProfileID, PROFILE_E_NOT_FOUND);
    WLAN_VOIP_QOS_PROFILE wrongRate{};
    wrongRate.Codec = G723_1_6_4kbps;  // takes 30 ms only
    wrongRate.FrameRate = 20;
    // 20 ms does not fit this codec, so the refusal is the expected result and the returned ID is
    // ignored.
    tour.Create(wrongRate, PROFILE_E_INVALID_FRAME_RATE);
    // Compared with the count after the import, this shows whether either refused call changed the
    // number of profiles.
    tour.Count();

    return tour.AsExpected() ? 0 : 1;
}
