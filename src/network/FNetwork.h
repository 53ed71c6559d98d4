// Network layer: the socket, the client table and the protocol over them.
// The UDP endpoint: one non-blocking IPv4 socket bound to any address on the
// game port, used for every datagram this copy sends and receives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Every copy binds this port and sends to it. 240 in the game; tests pick a
// free one (binding below 1024 needs root or cap_net_bind_service).
extern uint16_t NetworkPort;
// The local address bound, network byte order: any (0) in the game; tests
// run several copies on one machine on 127.0.0.2, 127.0.0.3 ...
extern uint32_t NetworkBindAddress;

// Largest datagram taken; a longer one is dropped as if nothing were waiting.
inline constexpr std::size_t MaxDatagramSize = 1024;

inline constexpr int32_t ReceiveNothing = -1, ReceiveTooLong = -2;

// Written in place of an address text that does not parse.
inline constexpr const char* UnparsedAddress = "255.255.255.255";

class TNetwork {
 public:
  int32_t socketHandle = -1;    // the socket made by Create, -1 when invalid
  uint32_t nonBlockingArg = 0;  // 1 once the socket was switched to non-blocking

  // Opens the endpoint and reports on the console ("Connected", or the
  // numbered errors and their count). NetworkSocket is set only on success.
  static std::unique_ptr<TNetwork> Create();
  ~TNetwork();

  // One waiting datagram into buffer (at least MaxDatagramSize bytes).
  // ReceiveNothing (-1): nothing waiting or the receive failed;
  // ReceiveTooLong (-2): a datagram longer than MaxDatagramSize was taken
  // and dropped (to its caller it counts as nothing, but more may wait);
  // 0: an empty datagram; otherwise its length. sender: IPv4 address in
  // network byte order.
  int32_t Receive(uint8_t* buffer, uint32_t& sender);

  // One datagram to address:NetworkPort, with its console line. An address
  // that does not parse sends nothing.
  void SendTo(const std::string& address, const uint8_t* data, std::size_t length);

  // The first half of closing: sends fail from now on, what is waiting can
  // still be received (the protocol drains it, StopNetwork in FTransmit.h).
  void ShutdownSending();
  // The second half: closes the socket, "Connection closed".
  void Close();
};

// The one network object, between StartNetwork and StopNetwork (FTransmit.h).
extern std::unique_ptr<TNetwork> Network;
// The socket of every send and receive; -1 while there is none.
extern int NetworkSocket;

// Sends through the network object; without one, reports the send error.
void NetworkSendTo(const std::string& address, const uint8_t* data, std::size_t length);
// Sends one datagram without a console line, failures included: the shared
// game's turns and acknowledgements, many a second, which are sent again
// when lost. Nothing without a socket or for an address that does not parse.
void NetworkSendQuiet(const std::string& address, const uint8_t* data, std::size_t length);

// Dotted IPv4 text to an address in network byte order; false if it does not parse.
bool ParseAddress(const std::string& text, uint32_t& address);
// Address in network byte order to dotted text.
std::string AddressText(uint32_t address);
