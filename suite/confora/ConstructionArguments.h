// The stand-in keeps the arguments that an object of its classes was constructed with in the
// object's bytes that belong to the settings library, little-endian, so that a test can tell what
// a caller passed: at the start of CVeltoSettings::m_data, and in all of CUserSettings::m_reserved.
#pragma once

#include <cstdint>
#include <cstring>

#include "suite/Confora.h"

namespace confora {

struct VeltoConstruction {
    std::uint32_t location;
    std::uint32_t flags;
    std::int32_t mode;
};

struct UserConstruction {
    std::uint32_t flags;
    std::int32_t mode;
};

static_assert(sizeof(VeltoConstruction) <= sizeof(CVeltoSettings::m_data));
static_assert(sizeof(UserConstruction) == sizeof(CUserSettings::m_reserved));

inline void Keep(CVeltoSettings& settings, const VeltoConstruction& arguments) {
    std::memcpy(settings.m_data, &arguments, sizeof(arguments));
}

inline void Keep(CUserSettings& settings, const UserConstruction& arguments) {
    std::memcpy(settings.m_reserved, &arguments, sizeof(arguments));
}

inline VeltoConstruction ConstructionOf(const CVeltoSettings& settings) {
    VeltoConstruction arguments;
    std::memcpy(&arguments, settings.m_data, sizeof(arguments));
    return arguments;
}

inline UserConstruction ConstructionOf(const CUserSettings& settings) {
    UserConstruction arguments;
    std::memcpy(&arguments, settings.m_reserved, sizeof(arguments));
    return arguments;
}

}  // namespace confora
