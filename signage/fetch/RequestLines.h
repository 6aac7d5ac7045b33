// What every HTTP request of the signage applications sends and how it
// reads an answer's status, shared by the fetches and the VOD menu.
#pragma once

#include <string>

class _HTTPPackage;
class _URL;

// "Host: " with the URL's host, and ":port" for a port other than 80; empty
// when the URL names no HTTP host.
std::string zel_hostLine(const _URL& url);

// True for a 301 or 302 answer.
bool zel_isRedirectAnswer(const _HTTPPackage* package);
