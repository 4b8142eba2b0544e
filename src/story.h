#pragma once

// The one header that a story needs. A story is a shared object whose component NativeCall has a method GamePlay:
//
//   #include <story.h>
//
//   struct NativeCall : storyshell::Component {
//     void GamePlay(bool isFirstPlay) { ... }
//   };
//   STORYSHELL_MODULE(Export<NativeCall>().Method("GamePlay", &NativeCall::GamePlay))
//
// A component named AppInit, if it is exported too, is added to the same scene object. See docs/packages.md.
// The widgets and the chat library have headers of their own, under widgets/ and chat/.

#include "bootstrap/avg_io_system.h"
#include "bootstrap/common_utils.h"
#include "bootstrap/coroutine_manager.h"
#include "bootstrap/game_messages.h"
#include "bootstrap/gzip_utils.h"
#include "bootstrap/js_to_u3d_manager.h"
#include "bootstrap/logger.h"
#include "bootstrap/net_event_manager.h"
#include "bootstrap/proto_buf_utils.h"
#include "bootstrap/resource_manager.h"
#include "bootstrap/story_holders.h"
#include "bootstrap/url_manager.h"
#include "datastore/base_data.h"
#include "datastore/data_manager.h"
#include "datastore/game_resource.h"
#include "datastore/notify_utils.h"
#include "datastore/services.h"
#include "net/error_code.h"
#include "net/http_manager.h"
#include "net/message_str.h"
#include "net/websocket_client.h"
#include "net/websocket_manager.h"
#include "platform/assets/audio_clip.h"
#include "platform/assets/material.h"
#include "platform/modules/module.h"
#include "platform/task/waits.h"
#include "sdk/game_server_req_param.h"
#include "sdk/game_server_sdk.h"
#include "sdk/message_handler.h"
#include "sdk/url_data.h"
