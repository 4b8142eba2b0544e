#include "demo/backend/http2_session.h"

#include <nghttp2/nghttp2.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "platform/text/concat.h"
#include "platform/text/text.h"

namespace storyshell::demo {
namespace {

using StreamId = Http2Session::StreamId;

std::string_view TextOf(const std::uint8_t* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

nghttp2_nv Field(const std::string& name, const std::string& value) {
  return {reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
          reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(), value.size(),
          NGHTTP2_NV_FLAG_NONE};
}

void Check(int result, const char* what) {
  if (result != 0) throw std::runtime_error(Concat("HTTP/2 ", what, ": ", nghttp2_strerror(result)));
}

}  // namespace

class Http2Session::Impl {
 public:
  explicit Impl(Hooks hooks) : hooks_(std::move(hooks)) {
    nghttp2_session_callbacks* callbacks = nullptr;
    Check(nghttp2_session_callbacks_new(&callbacks), "callbacks");
    nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, &OnBeginHeaders);
    nghttp2_session_callbacks_set_on_header_callback(callbacks, &OnHeader);
    nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, &OnFrame);
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, &OnData);
    nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, &OnClose);
    nghttp2_session_callbacks_set_on_frame_send_callback(callbacks, &OnSent);
    nghttp2_session* session = nullptr;
    const int made = nghttp2_session_server_new(&session, callbacks, this);
    nghttp2_session_callbacks_del(callbacks);
    Check(made, "session");
    session_.reset(session);
    Check(nghttp2_submit_settings(session, NGHTTP2_FLAG_NONE, nullptr, 0), "settings");
  }

  bool Receive(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return nghttp2_session_mem_recv(session(), data, bytes.size()) >= 0;
  }

  std::optional<std::string> TakeOutgoing() {
    std::string outgoing;
    while (true) {
      const std::uint8_t* data = nullptr;
      const ssize_t size = nghttp2_session_mem_send(session(), &data);
      if (size < 0) return std::nullopt;
      if (size == 0) return outgoing;
      outgoing.append(TextOf(data, static_cast<std::size_t>(size)));
    }
  }

  void Respond(StreamId stream, int status, const Headers& headers, std::optional<std::size_t> length) {
    std::vector<std::pair<std::string, std::string>> fields = {{":status", Concat(status)}};
    for (const auto& [name, value] : headers) fields.emplace_back(ToLowerAscii(name), value);
    if (length) fields.emplace_back("content-length", Concat(*length));
    std::vector<nghttp2_nv> list;
    list.reserve(fields.size());
    for (const auto& [name, value] : fields) list.push_back(Field(name, value));
    nghttp2_data_provider body{.source = {.ptr = nullptr}, .read_callback = &ReadBody};
    if (nghttp2_submit_response(session(), stream, list.data(), list.size(), &body) != 0) Reset(stream);
  }

  void Send(StreamId stream, std::string_view piece, bool last, bool reset) {
    const auto found = streams_.find(stream);
    if (found == streams_.end()) return;
    Stream& state = found->second;
    state.outgoing += piece;
    state.outgoing_ended = last;
    state.reset_at_end = reset;
    if (std::exchange(state.deferred, false)) nghttp2_session_resume_data(session(), stream);
  }

  void Reset(StreamId stream) {
    if (streams_.contains(stream)) nghttp2_submit_rst_stream(session(), NGHTTP2_FLAG_NONE, stream, NGHTTP2_CANCEL);
  }

  void GoAway(StreamId last) {
    nghttp2_submit_goaway(session(), NGHTTP2_FLAG_NONE, last, NGHTTP2_NO_ERROR, nullptr, 0);
  }

  bool Open(StreamId stream) const { return streams_.contains(stream); }

 private:
  struct Stream {
    ServerRequest request;
    bool answered_first = false;
    bool body_ended = false;  // the client has sent all of it
    std::string outgoing;     // of the reply's body, not yet framed
    bool outgoing_ended = false;
    bool reset_at_end = false;
    bool deferred = false;  // waits for more of the reply's body
  };

  nghttp2_session* session() const { return session_.get(); }

  static Impl& Of(void* self) { return *static_cast<Impl*>(self); }

  static int OnBeginHeaders(nghttp2_session* /*session*/, const nghttp2_frame* frame, void* self) {
    if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
      Of(self).streams_[frame->hd.stream_id].request.protocol = "HTTP/2";
    }
    return 0;
  }

  static int OnHeader(nghttp2_session* /*session*/, const nghttp2_frame* frame, const std::uint8_t* name,
                      std::size_t name_size, const std::uint8_t* value, std::size_t value_size, std::uint8_t /*flags*/,
                      void* self) {
    const auto found = Of(self).streams_.find(frame->hd.stream_id);
    if (found == Of(self).streams_.end()) return 0;
    ServerRequest& request = found->second.request;
    const std::string field(TextOf(name, name_size));
    std::string text(TextOf(value, value_size));
    if (field == ":method") {
      request.method = std::move(text);
    } else if (field == ":path") {
      request.target = std::move(text);
    } else if (!field.starts_with(':')) {
      if (field == "content-type") request.content_type = text;
      request.headers.emplace(field, std::move(text));
    }
    return 0;
  }

  static int OnFrame(nghttp2_session* /*session*/, const nghttp2_frame* frame, void* self) {
    Impl& impl = Of(self);
    const auto found = impl.streams_.find(frame->hd.stream_id);
    if (found == impl.streams_.end()) return 0;
    Stream& state = found->second;
    const bool ended = (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
    if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST && !ended &&
        impl.hooks_.answers_first && impl.hooks_.answers_first(state.request)) {
      state.answered_first = true;
      impl.hooks_.on_request(frame->hd.stream_id, state.request);
    }
    if ((frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) && ended) {
      state.body_ended = true;
      if (!state.answered_first) impl.hooks_.on_request(frame->hd.stream_id, state.request);
    }
    return 0;
  }

  // Once the reply to a request whose body is ignored has gone whole, the client may stop sending it.
  static int OnSent(nghttp2_session* session, const nghttp2_frame* frame, void* self) {
    const auto found = Of(self).streams_.find(frame->hd.stream_id);
    if (found != Of(self).streams_.end() && found->second.answered_first && !found->second.body_ended &&
        (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0) {
      nghttp2_submit_rst_stream(session, NGHTTP2_FLAG_NONE, frame->hd.stream_id, NGHTTP2_NO_ERROR);
    }
    return 0;
  }

  static int OnData(nghttp2_session* /*session*/, std::uint8_t /*flags*/, StreamId stream, const std::uint8_t* data,
                    std::size_t size, void* self) {
    const auto found = Of(self).streams_.find(stream);
    if (found != Of(self).streams_.end() && !found->second.answered_first) {
      found->second.request.body.append(TextOf(data, size));
    }
    return 0;
  }

  static int OnClose(nghttp2_session* /*session*/, StreamId stream, std::uint32_t /*error*/, void* self) {
    Of(self).streams_.erase(stream);
    return 0;
  }

  static ssize_t ReadBody(nghttp2_session* /*session*/, StreamId stream, std::uint8_t* buffer, std::size_t size,
                          std::uint32_t* flags, nghttp2_data_source* /*source*/, void* self) {
    const auto found = Of(self).streams_.find(stream);
    if (found == Of(self).streams_.end()) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
    Stream& state = found->second;
    const std::size_t count = std::min(size, state.outgoing.size());
    std::copy_n(state.outgoing.begin(), count, buffer);
    state.outgoing.erase(0, count);
    if (!state.outgoing.empty() || count > 0) return static_cast<ssize_t>(count);
    if (!state.outgoing_ended) {
      state.deferred = true;
      return NGHTTP2_ERR_DEFERRED;
    }
    if (state.reset_at_end) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
    *flags |= NGHTTP2_DATA_FLAG_EOF;
    return 0;
  }

  Hooks hooks_;
  std::map<StreamId, Stream> streams_;
  std::unique_ptr<nghttp2_session, decltype(&nghttp2_session_del)> session_{nullptr, &nghttp2_session_del};
};

Http2Session::Http2Session(Hooks hooks) : impl_(std::make_unique<Impl>(std::move(hooks))) {}
Http2Session::~Http2Session() = default;
bool Http2Session::Receive(std::string_view bytes) { return impl_->Receive(bytes); }
std::optional<std::string> Http2Session::TakeOutgoing() { return impl_->TakeOutgoing(); }
void Http2Session::Respond(StreamId stream, int status, const Headers& headers, std::optional<std::size_t> length) {
  impl_->Respond(stream, status, headers, length);
}
void Http2Session::Send(StreamId stream, std::string_view piece, bool last, bool reset) {
  impl_->Send(stream, piece, last, reset);
}
void Http2Session::Reset(StreamId stream) { impl_->Reset(stream); }
void Http2Session::GoAway(StreamId last) { impl_->GoAway(last); }
bool Http2Session::Open(StreamId stream) const { return impl_->Open(stream); }

}  // namespace storyshell::demo
