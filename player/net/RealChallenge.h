// The answer a RealNetworks-style RTSP server expects to its "RealChallenge1"
// header: sent back as "RealChallenge2: <response>, sd=<sd>" on the first
// SETUP. Servers of this transport refuse the session without it.
#pragma once
#include <string>

struct RealChallengeAnswer {
  std::string response;  // 40 lowercase hexadecimal characters
  std::string sd;        // 8 characters: every fourth of the response, from the first
};

RealChallengeAnswer rtsp_realChallengeAnswer(const std::string& challenge);
