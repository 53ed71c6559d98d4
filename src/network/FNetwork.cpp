// Network layer: the socket, the client table and the protocol over them.
// UDP endpoint over POSIX sockets.
#include "network/FNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "network/FNetWorld.h"

uint16_t NetworkPort = 240;
uint32_t NetworkBindAddress = 0;
std::unique_ptr<TNetwork> Network;
int NetworkSocket = -1;

bool ParseAddress(const std::string& text, uint32_t& address) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  address = a.s_addr;
  return true;
}

std::string AddressText(uint32_t address) {
  in_addr a{};
  a.s_addr = address;
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

std::unique_ptr<TNetwork> TNetwork::Create() {
  auto net = std::make_unique<TNetwork>();
  int errors = 0;
  // No socket library to start on this platform (the "Error #1" step).
  net->nonBlockingArg = 1;
  net->socketHandle = socket(AF_INET, SOCK_DGRAM, 0);
  if (net->socketHandle >= 0) {
    // Room for a burst (a world's chunks, a flood being drained): 1 MB.
    const int room = 1 << 20;
    setsockopt(net->socketHandle, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    const int flags = fcntl(net->socketHandle, F_GETFL, 0);
    if (flags < 0 || fcntl(net->socketHandle, F_SETFL, flags | O_NONBLOCK) < 0) {
      close(net->socketHandle);
      net->socketHandle = -1;
    }
  }
  if (net->socketHandle < 0) {
    NetWorld.ConsoleLine("Error #2 :  Can't connect to socket");
    ++errors;
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(NetworkPort);
  local.sin_addr.s_addr = NetworkBindAddress;
  if (net->socketHandle < 0 || bind(net->socketHandle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    NetWorld.ConsoleLine("Error #3 :  Can't bind socket");
    ++errors;
  }
  if (errors != 0) {
    NetWorld.ConsoleLine(std::to_string(errors) + " errors while trying to connect");
  } else {
    NetWorld.ConsoleLine("Connected");
    NetworkSocket = net->socketHandle;
  }
  return net;
}

TNetwork::~TNetwork() {
  // A socket that never became the network socket (failed bind) is released here.
  if (socketHandle >= 0) {
    if (NetworkSocket == socketHandle) NetworkSocket = -1;
    close(socketHandle);
  }
}

int32_t TNetwork::Receive(uint8_t* buffer, uint32_t& sender) {
  if (NetworkSocket < 0) return ReceiveNothing;
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  // MSG_TRUNC reports the datagram's real length, so an over-long one is seen and dropped.
  const ssize_t n =
      recvfrom(NetworkSocket, buffer, MaxDatagramSize, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (n < 0) return ReceiveNothing;
  if (static_cast<std::size_t>(n) > MaxDatagramSize) return ReceiveTooLong;
  sender = from.sin_addr.s_addr;
  return static_cast<int32_t>(n);
}

void TNetwork::SendTo(const std::string& address, const uint8_t* data, std::size_t length) {
  uint32_t destination = 0;
  if (!ParseAddress(address, destination)) {
    NetWorld.ConsoleLine(std::string("Error #5 :  Can't send to ") + UnparsedAddress);
    return;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(NetworkPort);
  to.sin_addr.s_addr = destination;
  // After Close has shut sending down, this fails (EPIPE, no signal for UDP).
  const ssize_t n = NetworkSocket < 0
                        ? -1
                        : sendto(NetworkSocket, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  if (n < 0)
    NetWorld.ConsoleLine("Error #5 :  Can't send to " + AddressText(destination));
  else
    NetWorld.SentLine(std::to_string(n) + " bytes sent to " + AddressText(destination));
}

void TNetwork::ShutdownSending() {
  if (NetworkSocket >= 0) shutdown(NetworkSocket, SHUT_WR);
}

void TNetwork::Close() {
  if (socketHandle >= 0) close(socketHandle);
  socketHandle = -1;
  NetworkSocket = -1;
  NetWorld.ConsoleLine("Connection closed");
}

void NetworkSendQuiet(const std::string& address, const uint8_t* data, std::size_t length) {
  uint32_t destination = 0;
  if (NetworkSocket < 0 || !ParseAddress(address, destination)) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(NetworkPort);
  to.sin_addr.s_addr = destination;
  sendto(NetworkSocket, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void NetworkSendTo(const std::string& address, const uint8_t* data, std::size_t length) {
  if (Network) {
    Network->SendTo(address, data, length);
    return;
  }
  // No endpoint at all: the same report as a send on a failed one.
  uint32_t destination = 0;
  NetWorld.ConsoleLine("Error #5 :  Can't send to " +
                       (ParseAddress(address, destination) ? AddressText(destination) : std::string(UnparsedAddress)));
}
