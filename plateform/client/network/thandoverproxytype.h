#pragma once
// The proxy kinds of the network check's hand-over store ("ProxyType"), which the client writes
// and the helper program NoluNetwork reads. Header-only: the helper shares no other code.
namespace THandOverProxyType {
constexpr int kNone = 0;
constexpr int kHttp = 1;
constexpr int kSocks5 = 2;
}  // namespace THandOverProxyType
