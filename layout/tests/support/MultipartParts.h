// Python's email package reading a multipart/form-data body: the name, the
// file name and the payload bytes of each part, as another implementation
// sees them.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

using MultipartPart = std::tuple<std::string, std::string, std::string>;

inline std::string unhexOrDash(const std::string& h) {
  if (h == "-") return "";
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// The body is written into dir for the interpreter to read.
inline std::vector<MultipartPart> pythonMultipartParts(const std::string& dir, const std::string& body) {
  const std::string file = dir + "/body.bin";
  std::ofstream(file, std::ios::binary)
      << "Content-Type: multipart/form-data; boundary=---------------------------7d134813f5c\r\n\r\n" << body;
  const std::string cmd =
      "/usr/bin/python3 -c \"import sys,email,email.policy\n"
      "m=email.message_from_bytes(open(sys.argv[1],'rb').read(),policy=email.policy.HTTP)\n"
      "for p in m.iter_parts():\n"
      " n=p.get_param('name',header='content-disposition') or ''\n"
      " f=p.get_param('filename',header='content-disposition')\n"
      " f='' if f is None else f\n"
      " d=p.get_payload(decode=True) or b''\n"
      " print(n.encode('latin-1').hex() or '-',f.encode('latin-1').hex() or '-',d.hex() or '-')\" " +
      file;
  std::vector<MultipartPart> parts;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return parts;
  char n[512], f[512], d[8192];
  while (fscanf(p, "%511s %511s %8191s", n, f, d) == 3)
    parts.emplace_back(unhexOrDash(n), unhexOrDash(f), unhexOrDash(d));
  pclose(p);
  return parts;
}
