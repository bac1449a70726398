#!/usr/bin/env python3
"""A stand-in host that answers WS-Discovery probes, well or with hostile answers.

    wsd_host.py --address A [--multicast] [--name N --group G [--domain]]
                [--mode M[,M…]] [--trap ADDR] [--ready FILE]

--address     the address it answers from (its HTTP server listens there too)
--multicast   listen on 239.255.255.250:3702 joined on --address (in a LAN
              namespace); otherwise a UDP port of its own on --address
--mode        how it answers (default good):
  good          a ProbeMatch without XAddrs, then a ResolveMatch with them
  xaddrs        the XAddrs right in the ProbeMatch
  elsewhere     XAddrs naming the trap's address instead of its own
  redirect      its HTTP answer redirects to the trap
  bigdatagram   a ProbeMatch past the datagram limit
  bigbody       a metadata answer of 1 MiB
  entities      a ProbeMatch with a document type declaring nested entities
  deep          a ProbeMatch nested 5000 elements deep
  garbage       bytes that are no XML
  unrelated     a ProbeMatch that answers some other probe
  flood         300 made-up endpoints in ProbeMatches of 15 each (at the trap)
  badname       a metadata name with a path in it
  silent        accepts the HTTP connection and never answers
--trap        an HTTP server on this address records any request it gets in
              --trap-log (nothing may ever reach it)
--ready       written once listening: "<udp port> <http port>"
--endpoint    its endpoint's id (default: a new one)
Runs until killed.
"""
import argparse
import http.server
import re
import socket
import struct
import sys
import threading
import time
import uuid

NS = ('xmlns:soap="http://www.w3.org/2003/05/soap-envelope" '
      'xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing" '
      'xmlns:wsd="http://schemas.xmlsoap.org/ws/2005/04/discovery" '
      'xmlns:wsx="http://schemas.xmlsoap.org/ws/2004/09/mex" '
      'xmlns:wsdp="http://schemas.xmlsoap.org/ws/2006/02/devprof" '
      'xmlns:pub="http://schemas.microsoft.com/windows/pub/2005/07"')
WSD = 'http://schemas.xmlsoap.org/ws/2005/04/discovery'
DEVPROF = 'http://schemas.xmlsoap.org/ws/2006/02/devprof'


def envelope(action, relates, body, prolog=''):
    return (f'<?xml version="1.0" encoding="utf-8"?>{prolog}<soap:Envelope {NS}><soap:Header>'
            f'<wsa:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>'
            f'<wsa:Action>{action}</wsa:Action><wsa:MessageID>urn:uuid:{uuid.uuid4()}</wsa:MessageID>'
            f'<wsa:RelatesTo>{relates}</wsa:RelatesTo></soap:Header>'
            f'<soap:Body>{body}</soap:Body></soap:Envelope>').encode()


def match(kind, endpoint, xaddrs=None):
    x = f'<wsd:XAddrs>{xaddrs}</wsd:XAddrs>' if xaddrs else ''
    return (f'<wsd:{kind}es><wsd:{kind}><wsa:EndpointReference><wsa:Address>{endpoint}</wsa:Address>'
            f'</wsa:EndpointReference><wsd:Types>wsdp:Device pub:Computer</wsd:Types>{x}'
            f'<wsd:MetadataVersion>1</wsd:MetadataVersion></wsd:{kind}></wsd:{kind}es>')


def metadata(relates, computer, pad=0):
    body = (f'<wsx:Metadata><wsx:MetadataSection Dialect="{DEVPROF}/Relationship">'
            f'<wsdp:Relationship Type="{DEVPROF}/host"><wsdp:Host><wsdp:Types>pub:Computer</wsdp:Types>'
            f'<pub:Computer>{computer}</pub:Computer></wsdp:Host></wsdp:Relationship>'
            f'</wsx:MetadataSection></wsx:Metadata>' + ' ' * pad)
    return envelope('http://schemas.xmlsoap.org/ws/2004/09/transfer/GetResponse', relates, body)


def field(name, text):
    m = re.search(rf'<(?:\w+:)?{name}>([^<]*)</', text)
    return m.group(1) if m else ''


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--address', required=True)
    p.add_argument('--multicast', action='store_true')
    p.add_argument('--name', default='ECHO')
    p.add_argument('--group', default='WORKGROUP')
    p.add_argument('--domain', action='store_true')
    p.add_argument('--mode', default='good')
    p.add_argument('--trap')
    p.add_argument('--trap-log')
    p.add_argument('--ready')
    p.add_argument('--endpoint', default=f'urn:uuid:{uuid.uuid4()}')
    a = p.parse_args()
    modes = set(a.mode.split(','))
    endpoint = a.endpoint

    trap_port = 0
    if a.trap:
        class Trap(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                with open(a.trap_log, 'a') as f:
                    f.write(f'{self.command} {self.path}\n')
                self.send_response(200)
                self.end_headers()
                self.wfile.write(metadata('x', 'TRAPPED/Workgroup:TRAP'))
            do_GET = do_POST

            def log_message(self, *args):
                pass
        trap = http.server.ThreadingHTTPServer((a.trap, 0), Trap)
        trap_port = trap.server_address[1]
        threading.Thread(target=trap.serve_forever, daemon=True).start()

    class Host(http.server.BaseHTTPRequestHandler):
        protocol_version = 'HTTP/1.1'

        def do_POST(self):
            request = self.rfile.read(int(self.headers.get('Content-Length', 0))).decode('utf-8', 'replace')
            relates = field('MessageID', request)
            if 'silent' in modes:
                time.sleep(30)
                return
            if 'redirect' in modes:
                self.send_response(302)
                self.send_header('Location', f'http://{a.trap}:{trap_port}/')
                self.send_header('Content-Length', '0')
                self.end_headers()
                return
            computer = f'{a.name}/{"Domain" if a.domain else "Workgroup"}:{a.group}'
            if 'badname' in modes:
                computer = 'EVIL\\..\\X/Workgroup:' + a.group
            body = metadata(relates, computer, pad=(1 << 20) if 'bigbody' in modes else 0)
            self.send_response(200)
            self.send_header('Content-Type', 'application/soap+xml')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    web = http.server.ThreadingHTTPServer((a.address, 0), Host)
    web_port = web.server_address[1]
    threading.Thread(target=web.serve_forever, daemon=True).start()
    own = f'http://{a.address}:{web_port}/{endpoint[9:]}'
    trap_url = f'http://{a.trap}:{trap_port}/{endpoint[9:]}' if a.trap else None
    xaddrs = trap_url if 'elsewhere' in modes else own

    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    udp.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 17)
    if a.multicast:
        udp.bind(('239.255.255.250', 3702))
        mreq = socket.inet_aton('239.255.255.250') + socket.inet_aton(a.address)
        udp.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
    else:
        udp.bind((a.address, 0))
    if a.ready:
        with open(a.ready + '.tmp', 'w') as f:
            f.write(f'{udp.getsockname()[1]} {web_port}\n')
        import os
        os.rename(a.ready + '.tmp', a.ready)

    # Answers go from a socket on the host's own address, as a real host's do.
    out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    out.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 17)
    out.bind((a.address, 0))
    while True:
        data, sender = udp.recvfrom(65535)
        text = data.decode('utf-8', 'replace')
        action = field('Action', text)
        relates = field('MessageID', text)
        replies = []
        if action == WSD + '/Probe':
            print(f'wsd_host: probe from {sender[0]}', file=sys.stderr, flush=True)
            kind = 'ProbeMatch'
            if 'garbage' in modes:
                replies.append(b'\x00\xff<soap:Envelope' + bytes(range(256)))
            if 'unrelated' in modes:
                replies.append(envelope(WSD + '/ProbeMatches', f'urn:uuid:{uuid.uuid4()}',
                                        match(kind, endpoint, own)))
            if 'entities' in modes:
                dtd = ('<!DOCTYPE soap:Envelope [<!ENTITY a "aaaaaaaaaa">'
                       + ''.join(f'<!ENTITY {c} "&{p};&{p};&{p};&{p};&{p};&{p};&{p};&{p};&{p};&{p};">'
                                 for p, c in zip('abcdefgh', 'bcdefghi')) + ']>')
                replies.append(envelope(WSD + '/ProbeMatches', relates, match(kind, '&i;', own), prolog=dtd))
            if 'deep' in modes:
                replies.append(envelope(WSD + '/ProbeMatches', relates,
                                        '<wsd:ProbeMatches>' + '<x>' * 5000 + '</x>' * 5000 + '</wsd:ProbeMatches>'))
            if 'bigdatagram' in modes:
                replies.append(envelope(WSD + '/ProbeMatches', relates,
                                        match(kind, endpoint, own) + '<!--' + 'x' * 40000 + '-->'))
            if 'flood' in modes:
                for _ in range(20):
                    replies.append(envelope(WSD + '/ProbeMatches', relates, '<wsd:ProbeMatches>' + ''.join(
                        match(kind, f'urn:uuid:{uuid.uuid4()}', trap_url)[len('<wsd:ProbeMatches>'):-len('</wsd:ProbeMatches>')]
                        for _ in range(15)) + '</wsd:ProbeMatches>'))
            hostile_only = modes & {'garbage', 'unrelated', 'entities', 'deep', 'bigdatagram', 'flood'}
            if not hostile_only:
                with_xaddrs = 'xaddrs' in modes or 'elsewhere' in modes
                replies.append(envelope(WSD + '/ProbeMatches', relates,
                                        match(kind, endpoint, xaddrs if with_xaddrs else None)))
        elif action == WSD + '/Resolve' and field('Address', text) == endpoint:
            replies.append(envelope(WSD + '/ResolveMatches', relates, match('ResolveMatch', endpoint, xaddrs)))
        for r in replies:
            try:
                out.sendto(r, sender)
            except OSError as e:
                print(f'wsd_host: {e}', file=sys.stderr)


if __name__ == '__main__':
    main()
