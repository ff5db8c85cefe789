#pragma once
// The netcode kit's public header: what game code includes to use network sessions.
#include "platform/net/NetSchema.h"
#include "platform/net/NetTypes.h"
#include "platform/net/NetValues.h"
#include "platform/net/NetworkBehaviour.h"
#include "platform/net/NetworkObject.h"
#include "platform/net/NetworkRigidbody.h"
#include "platform/net/NetworkRunner.h"
#include "platform/net/NetworkTransform.h"
#include "platform/net/Networked.h"
