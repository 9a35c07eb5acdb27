# An SMTP server (aiosmtpd) on the loopback interface for the mail tests and examples: it
# writes the port it listens on to PORT_FILE, takes one message (or gives up after SECONDS,
# 30 by default) and stores its recipients, an empty line and its content in RECEIVED.
# Usage: smtp_sink.py PORT_FILE RECEIVED [SECONDS]
import os
import socket
import sys
import time

from aiosmtpd.controller import Controller

port_file, received = sys.argv[1], sys.argv[2]
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30


class Keep:
    async def handle_DATA(self, server, session, envelope):
        with open(received + '.tmp', 'wb') as out:
            out.write(('\n'.join(envelope.rcpt_tos) + '\n\n').encode())
            out.write(envelope.original_content)
        os.rename(received + '.tmp', received)
        return '250 OK'


probe = socket.socket()
probe.bind(('127.0.0.1', 0))
port = probe.getsockname()[1]
probe.close()
controller = Controller(Keep(), hostname='127.0.0.1', port=port)
controller.start()
with open(port_file + '.tmp', 'w') as out:
    out.write(str(port))
os.rename(port_file + '.tmp', port_file)
deadline = time.time() + seconds
while not os.path.exists(received) and time.time() < deadline:
    time.sleep(0.05)
time.sleep(0.2)
controller.stop()
