// A web-service client whose every exchange is answered with one reply, as
// a program that carries requests its own way would answer: for reading
// replies (large, damaged, hostile) without a service.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/service/http_rest.h"

namespace kvztest {

class FixedReplyClient : public CMVHttpRest {
 public:
  explicit FixedReplyClient(std::string reply) : m_reply(std::move(reply)) {
    SetServer(u"http://127.0.0.1:1", kRestBasePath);
  }

 protected:
  bool Exchange(bool, platform::UStringView, const std::vector<RestQueryParam>&, const std::string&,
                std::string& reply) const override {
    reply = m_reply;
    return true;
  }

 private:
  std::string m_reply;
};

}  // namespace kvztest
