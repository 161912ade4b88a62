#pragma once

#include <cstdint>

namespace remote {

// The version of appserver_remote.proto that this build speaks; client and
// server compare it when a session opens.
inline constexpr uint32_t kProtocolVersion = 1;

// The metadata key that carries a session's token on every call.
inline constexpr const char *kSessionMetadataKey = "znm-session";

} // namespace remote
