// Shared buffers between a producer and a consumer thread: the producer fills free input
// buffers with rows of variants and hands them back as ready; the consumer reads each ready
// buffer and gives it back as free.
#include <qzbase/qzbase.h>

#include <cstdio>
#include <thread>

namespace {

constexpr int kBuffers = 3;
constexpr int kRows = 100;
constexpr int kColumns = 2;
constexpr int kRowsToSend = 1000;

}  // namespace

int main(int, char** argv) {
  const char* error = nullptr;
  if (qzbInitialize(argv[0], &error) != 0) {
    std::fprintf(stderr, "qzbInitialize: %s\n", error);
    return 1;
  }
  SharedBufferManager* manager = ssSharedBufferManager(kBuffers, kRows, kColumns, 0, 0, 0);
  if (manager == nullptr) {
    std::fprintf(stderr, "no buffers\n");
    qzbShutdown();
    return 1;
  }
  std::thread producer([manager] {
    int sent = 0;
    while (sent < kRowsToSend) {
      SharedBuffer* buffer = nullptr;
      if (!manager->waitInputOrOutput(nullptr, &buffer, nullptr) || buffer == nullptr) break;
      QzbDatavar* row = nullptr;
      while (sent < kRowsToSend && (row = buffer->nextRow()) != nullptr) {
        row[0].assign(sent);
        row[1].assign(sent * 0.5);
        ++sent;
      }
      buffer->giveBack();  // ready for the consumer
    }
  });
  int received = 0;
  double sum = 0;
  while (received < kRowsToSend) {
    SharedBuffer* buffer = manager->waitReadyInput(nullptr);
    if (buffer == nullptr) break;
    for (QzbDatavar* row = buffer->nextRow(); row != nullptr; row = buffer->nextRow()) {
      sum += row[1].asDouble(nullptr);
      ++received;
    }
    buffer->giveBack();  // free for the producer
  }
  producer.join();
  std::printf("received %d rows, sum of the second column %.1f\n", received, sum);
  manager->release();
  qzbShutdown();
  return 0;
}
