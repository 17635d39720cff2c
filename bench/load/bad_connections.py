#!/usr/bin/env python3
"""Opens many malformed or abandoned connections to a grolt-server: half-open
ones that send nothing, slow headers that never end, bad WebSocket upgrades
and plain garbage, a bounded number at a time, and says how each ended.
Used by scripts/drill:  bad_connections.py PORT COUNT [AT_ONCE]"""
import asyncio
import os
import random
import sys

KINDS = ("half-open", "slow headers", "bad upgrade", "upgrade without a session", "garbage", "cut request")


async def one(port, kind, outcome):
    try:
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
    except OSError:
        outcome["refused"] = outcome.get("refused", 0) + 1
        return
    try:
        if kind == "half-open":
            pass  # connected, then silent until the host gives up on it
        elif kind == "slow headers":
            writer.write(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            for _ in range(30):
                await writer.drain()
                writer.write(b"X-Slow: " + b"a" * 10 + b"\r\n")
                await asyncio.sleep(0.5)
        elif kind == "bad upgrade":
            writer.write(b"GET /play/socket HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                         b"Connection: Upgrade\r\nSec-WebSocket-Version: 99\r\nSec-WebSocket-Key: no\r\n\r\n")
        elif kind == "upgrade without a session":
            writer.write(b"GET /play/socket HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nOrigin: http://127.0.0.1:%d\r\n"
                         b"Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                         b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n" % (port, port))
        elif kind == "garbage":
            writer.write(os.urandom(random.randint(1, 4096)))
        else:
            writer.write(b"POST /signup HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 9000\r\n\r\nname=")
        await writer.drain()
        # The host's answer or its close, whichever comes; never longer than it allows a request.
        data = await asyncio.wait_for(reader.read(65536), timeout=30)
        key = "answered" if data else "closed by the host"
    except asyncio.TimeoutError:
        key = "still open after 30 s"
    except OSError:
        key = "reset by the host"
    outcome[key] = outcome.get(key, 0) + 1
    writer.close()


async def main(port, count, at_once):
    outcome = {}
    gate = asyncio.Semaphore(at_once)

    async def gated(i):
        async with gate:
            await one(port, KINDS[i % len(KINDS)], outcome)

    await asyncio.gather(*(gated(i) for i in range(count)))
    print(" ".join("%s=%d" % (key.replace(" ", "_"), value) for key, value in sorted(outcome.items())))


if __name__ == "__main__":
    asyncio.run(main(int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]) if len(sys.argv) > 3 else 500))
