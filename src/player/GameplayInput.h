#pragma once
// One character's input as the tick step reads it: look angles, a move direction and eighteen
// one-byte flags. Written by PlayerInput for humans and by the bot brain for bots; never sent
// over the network.
#include <cstdint>

#include "platform/engine/Math.h"

namespace hw {

struct GameplayInput {
    Vec2 LookRotationDelta{0.0f};  // this frame's change: x pitch, y yaw (degrees)
    Vec2 LookRotation{0.0f};       // x pitch in [-30, 30], y yaw (not wrapped)
    Vec2 MoveDirection{0.0f};      // x right, y forward; unit or zero (bots: world x, z)
    std::uint8_t SpaceHold = 0;
    std::uint8_t SpaceDown = 0;
    std::uint8_t CPress = 0;
    std::uint8_t RightClick = 0;
    std::uint8_t RightClickUp = 0;
    std::uint8_t LeftClick = 0;
    std::uint8_t LeftClickUp = 0;
    std::uint8_t MiddleUp = 0;
    std::uint8_t QHold = 0;
    std::uint8_t EHold = 0;
    std::uint8_t XHold = 0;
    std::uint8_t Shift = 0;
    std::uint8_t RPress = 0;
    std::uint8_t FPress = 0;
    std::uint8_t GPress = 0;
    std::uint8_t A1 = 0;
    std::uint8_t A2 = 0;
    std::uint8_t A3 = 0;
};

}  // namespace hw
