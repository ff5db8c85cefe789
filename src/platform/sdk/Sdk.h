#pragma once
// The SDK module's public header: the portal and ad mediation interfaces, their absent backends
// and placeholder stand-ins, and the world's slot for them.
#include "platform/sdk/AbsentAdMediation.h"
#include "platform/sdk/AbsentPortal.h"
#include "platform/sdk/AdMediation.h"
#include "platform/sdk/InviteLink.h"
#include "platform/sdk/PlaceholderAd.h"
#include "platform/sdk/PlaceholderAdMediation.h"
#include "platform/sdk/PlaceholderPortal.h"
#include "platform/sdk/Portal.h"
#include "platform/sdk/Sdks.h"
