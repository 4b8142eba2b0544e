#pragma once

// Every message of the chat protocol, and CmdId. The headers are generated from the schemas in schema/, and each may
// be included alone. platform/proto/message.h describes what every message can do.

#include "chat/schema/qvrpc.base.h"              // IWYU pragma: export
#include "chat/schema/qvrpc.cmdId.h"             // IWYU pragma: export
#include "chat/schema/qvrpc.global.structure.h"  // IWYU pragma: export
#include "chat/schema/qvrpc.groupchat.h"         // IWYU pragma: export
#include "chat/schema/qvrpc.network.message.h"   // IWYU pragma: export
#include "chat/schema/qvrpc.privatechat.h"       // IWYU pragma: export
