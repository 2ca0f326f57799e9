#!/usr/bin/env python3
# Draws the programs' icon (a gold star over a bar on a red rounded square, the colours of the
# login face) as PNG files of 16, 32, 64 and 128 pixels: python3 scripts/gen-app-icon.py common/gui/icons
import math, struct, zlib, sys
def star(cx, cy, ro, ri):
    pts=[]
    for i in range(10):
        r = ro if i%2==0 else ri
        a = -math.pi/2 + i*math.pi/5
        pts.append((cx+r*math.cos(a), cy+r*math.sin(a)))
    return pts
def inside(poly, x, y):
    c=False; n=len(poly)
    for i in range(n):
        x1,y1=poly[i]; x2,y2=poly[(i+1)%n]
        if (y1>y)!=(y2>y) and x < (x2-x1)*(y-y1)/(y2-y1)+x1: c=not c
    return c
def rounded(x,y,s,r):
    # inside a rounded square [0,s)
    if x<0 or y<0 or x>=s or y>=s: return False
    cx=min(max(x,r),s-r); cy=min(max(y,r),s-r)
    return (x-cx)**2+(y-cy)**2 <= r*r
def draw(size):
    S=4; img=[]
    s=float(size); big=star(s*0.5, s*0.47, s*0.34, s*0.14)
    for py in range(size):
        row=bytearray()
        for px in range(size):
            acc=[0,0,0,0]
            for sy in range(S):
                for sx in range(S):
                    x=px+(sx+0.5)/S; y=py+(sy+0.5)/S
                    if not rounded(x,y,s,s*0.18): continue
                    if inside(big,x,y): c=(0xf3,0xc9,0x5c)
                    elif y > s*0.80 and y < s*0.86 and s*0.22 < x < s*0.78: c=(0xf3,0xc9,0x5c)
                    else:
                        t=y/s; c=(int(0x9e+(0xc7-0x9e)*t), int(0x1b+(0x3a-0x1b)*t), int(0x1b+(0x2c-0x1b)*t))
                    acc[0]+=c[0]; acc[1]+=c[1]; acc[2]+=c[2]; acc[3]+=255
            n=S*S; a=acc[3]//n
            if acc[3]:
                k=acc[3]//255
                row+=bytes((acc[0]//k, acc[1]//k, acc[2]//k, a))
            else: row+=bytes((0,0,0,0))
        img.append(row)
    raw=b''.join(b'\x00'+bytes(r) for r in img)
    def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)
    return b'\x89PNG\r\n\x1a\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',size,size,8,6,0,0,0))+chunk(b'IDAT',zlib.compress(raw,9))+chunk(b'IEND',b'')
for size in (16,32,64,128):
    open(sys.argv[1]+'/marrowfield-%d.png'%size,'wb').write(draw(size))
