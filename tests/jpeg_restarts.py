"""JPEG DCT frames (Huffman-coded, sequential or progressive) coded again
with a restart marker every N MCUs, which dcmcjpeg cannot write: each scan
is decoded to the frame's coefficients, then every scan is coded again from
them as the IJG library's encoder codes it (end-of-band runs and their
correction bits, interleaved MCUs), with fixed tables: DC codes of 5 bits
for categories 0 to 15, AC codes of 8 bits for every end-of-band run and
every run with categories 1 to 14. The frame's other segments stay as they
are.

    with_restarts(frame, interval) -> frame
    restarts(interval): a codec_conformance_test step (IN OUT) that codes
        every frame of a file so
"""

DC_SYMBOLS = list(range(16))
AC_SYMBOLS = [run << 4 for run in range(15)] + [0xF0] + [run << 4 | size for run in range(16) for size in range(1, 15)]


def segments(frame):
    """(marker, body, entropy-coded data after it for SOS) of the frame."""
    at, out = 2, []
    while at < len(frame):
        assert frame[at] == 0xFF
        while frame[at + 1] == 0xFF:  # fill bytes
            at += 1
        marker = frame[at + 1]
        if marker == 0xD9:
            break
        length = frame[at + 2] << 8 | frame[at + 3]
        body = frame[at + 4:at + 2 + length]
        at += 2 + length
        data = b""
        if marker == 0xDA:
            end = at
            while not (frame[end] == 0xFF and frame[end + 1] != 0x00):
                end += 1
            data, at = frame[at:end], end
        out.append((marker, body, data))
    return out


class Bits:
    """The bits of entropy-coded data, stuffed zero bytes dropped."""

    def __init__(self, data):
        unstuffed = data.replace(b"\xff\x00", b"\xff")
        self.bits = "".join("{:08b}".format(b) for b in unstuffed)
        self.at = 0

    def take(self, count):
        value = int(self.bits[self.at:self.at + count] or "0", 2) if count else 0
        self.at += count
        return value

    def code(self, table):
        length, code = 0, 0
        while (length, code) not in table:
            code = code << 1 | self.take(1)
            length += 1
            assert length <= 16, "no such code"
        return table[length, code]


def extend(value, size):
    return value - (1 << size) + 1 if size and value < 1 << size - 1 else value


def decode_table(body):
    """{(class, slot): {(length, code): symbol}} of a DHT segment."""
    tables, at = {}, 0
    while at < len(body):
        counts, values = body[at + 1:at + 17], body[at + 17:at + 17 + sum(body[at + 1:at + 17])]
        table, code, i = {}, 0, 0
        for length in range(1, 17):
            for _ in range(counts[length - 1]):
                table[length, code] = values[i]
                code, i = code + 1, i + 1
            code <<= 1
        tables[body[at] >> 4, body[at] & 15] = table
        at += 17 + len(values)
    return tables


class Frame:
    def __init__(self, sof):
        self.rows, self.columns = sof[1] << 8 | sof[2], sof[3] << 8 | sof[4]
        self.ids = [sof[6 + 3 * c] for c in range(sof[5])]
        self.factors = [(sof[7 + 3 * c] >> 4, sof[7 + 3 * c] & 15) for c in range(sof[5])]
        h_max, v_max = max(h for h, _ in self.factors), max(v for _, v in self.factors)
        up = lambda a, b: -(-a // b)
        self.mcus = up(self.columns, 8 * h_max), up(self.rows, 8 * v_max)
        self.grids = []  # (blocks_x, blocks_y, stride) of each component
        for h, v in self.factors:
            width, height = up(self.columns * h, h_max), up(self.rows * v, v_max)
            self.grids.append((up(width, 8), up(height, 8), self.mcus[0] * h))
        self.blocks = [[[0] * 64 for _ in range(grid[2] * self.mcus[1] * v)]
                       for grid, (_, v) in zip(self.grids, self.factors)]

    def mcu_blocks(self, components):
        """Each MCU of a scan of `components`: [(index in scan, block)]."""
        if len(components) == 1:
            c = components[0]
            blocks_x, blocks_y, stride = self.grids[c]
            for y in range(blocks_y):
                for x in range(blocks_x):
                    yield [(0, self.blocks[c][y * stride + x])]
            return
        for y in range(self.mcus[1]):
            for x in range(self.mcus[0]):
                mcu = []
                for i, c in enumerate(components):
                    h, v = self.factors[c]
                    stride = self.grids[c][2]
                    for by in range(v):
                        for bx in range(h):
                            mcu.append((i, self.blocks[c][(y * v + by) * stride + x * h + bx]))
                yield mcu


def decode_scan(frame, progressive, scan, tables, data):
    components, start, end, high, low, slots = scan
    bits, predictors, run = Bits(data), [0] * len(components), 0
    for mcu in frame.mcu_blocks(components):
        for i, block in mcu:
            dc, ac = tables.get((0, slots[i] >> 4)), tables.get((1, slots[i] & 15))
            if not progressive or (start == 0 and high == 0):
                size = bits.code(dc)
                predictors[i] += extend(bits.take(size), size)
                block[0] = predictors[i] << low
            if not progressive:
                k = 1
                while k < 64:
                    symbol = bits.code(ac)
                    if symbol & 15 == 0:
                        if symbol != 0xF0:
                            break
                        k += 16
                        continue
                    k += symbol >> 4
                    block[k] = extend(bits.take(symbol & 15), symbol & 15)
                    k += 1
            elif start == 0:
                if high > 0:
                    block[0] |= bits.take(1) << low
            elif high == 0:
                if run > 0:
                    run -= 1
                    continue
                k = start
                while k <= end:
                    symbol = bits.code(ac)
                    r, size = symbol >> 4, symbol & 15
                    if size == 0:
                        if r < 15:
                            run = (1 << r) + bits.take(r) - 1
                            break
                        k += 16
                        continue
                    k += r
                    block[k] = extend(bits.take(size), size) * (1 << low)
                    k += 1
            else:
                run = refine(bits, ac, block, start, end, low, run)


def refine(bits, ac, block, start, end, low, run):
    """Decodes one block of an AC refinement scan; the end-of-band run left."""
    bit = 1 << low

    def correct(k):
        if bits.take(1) and block[k] & bit == 0:
            block[k] += bit if block[k] >= 0 else -bit

    k = start
    if run == 0:
        while k <= end:
            symbol = bits.code(ac)
            r, size = symbol >> 4, symbol & 15
            new = 0
            if size:
                new = bit if bits.take(1) else -bit
            elif r < 15:
                run = (1 << r) + bits.take(r)
                break
            while k <= end:
                if block[k]:
                    correct(k)
                else:
                    r -= 1
                    if r < 0:
                        break
                k += 1
            if new:
                block[k] = new
            k += 1
    if run > 0:
        for k in range(k, end + 1):
            if block[k]:
                correct(k)
        run -= 1
    return run


class Writer:
    def __init__(self):
        self.out, self.pending, self.count = bytearray(), 0, 0

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.pending = self.pending << 1 | (value >> i & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.pending)
                if self.pending == 0xFF:
                    self.out.append(0)
                self.pending, self.count = 0, 0

    def pad(self):
        while self.count:
            self.put(1, 1)

    def extra(self, value, size):
        if size:
            self.put(value + (1 << size) - 1 if value < 0 else value, size)


def category(value):
    return abs(value).bit_length()


class ScanCoder:
    """Codes one scan from the coefficients, as the library's encoder."""

    def __init__(self, writer, progressive, scan):
        self.w, self.progressive = writer, progressive
        self.components, self.start, self.end, self.high, self.low, _ = scan
        self.restart()

    def restart(self):
        self.predictors, self.run, self.corrections = [0] * len(self.components), 0, []

    def dc(self, difference):
        self.w.put(category(difference), 5)
        self.w.extra(difference, category(difference))

    def ac(self, symbol):
        self.w.put(AC_SYMBOLS.index(symbol), 8)

    def flush(self):
        if self.run:
            bits = self.run.bit_length() - 1
            self.ac(bits << 4)
            self.w.put(self.run & (1 << bits) - 1, bits)
            for bit in self.corrections:
                self.w.put(bit, 1)
            self.run, self.corrections = 0, []

    def block(self, i, block):
        start, end, high, low = self.start, self.end, self.high, self.low
        if not self.progressive:
            self.dc(block[0] - self.predictors[i])
            self.predictors[i] = block[0]
            run = 0
            for k in range(1, 64):
                if not block[k]:
                    run += 1
                    continue
                while run > 15:
                    self.ac(0xF0)
                    run -= 16
                self.ac(run << 4 | category(block[k]))
                self.w.extra(block[k], category(block[k]))
                run = 0
            if run:
                self.ac(0)
        elif start == 0 and high == 0:
            value = block[0] >> low
            self.dc(value - self.predictors[i])
            self.predictors[i] = value
        elif start == 0:
            self.w.put(block[0] >> low & 1, 1)
        elif high == 0:
            run = 0
            for k in range(start, end + 1):
                value = -(-block[k] >> low) if block[k] < 0 else block[k] >> low
                if not value:
                    run += 1
                    continue
                self.flush()
                while run > 15:
                    self.ac(0xF0)
                    run -= 16
                self.ac(run << 4 | category(value))
                self.w.extra(value, category(value))
                run = 0
            if run:
                self.run += 1
                if self.run == 0x7FFF:
                    self.flush()
        else:
            magnitudes = [abs(block[k]) >> low for k in range(64)]
            last_new = max([k for k in range(start, end + 1) if magnitudes[k] == 1], default=0)
            run, pending = 0, []
            for k in range(start, end + 1):
                if not magnitudes[k]:
                    run += 1
                    continue
                while run > 15 and k <= last_new:
                    self.flush()
                    self.ac(0xF0)
                    run -= 16
                    for bit in pending:
                        self.w.put(bit, 1)
                    pending = []
                if magnitudes[k] > 1:
                    pending.append(magnitudes[k] & 1)
                    continue
                self.flush()
                self.ac(run << 4 | 1)
                self.w.put(0 if block[k] < 0 else 1, 1)
                for bit in pending:
                    self.w.put(bit, 1)
                pending, run = [], 0
            if run or pending:
                self.corrections += pending
                self.run += 1
                if self.run == 0x7FFF:
                    self.flush()


def segment(marker, body):
    return bytes([0xFF, marker, (len(body) + 2) >> 8, (len(body) + 2) & 0xFF]) + bytes(body)


def with_restarts(frame, interval):
    """The frame coded again with a restart marker every `interval` MCUs."""
    parts = segments(frame)
    tables, sof, progressive, scans = {}, None, False, []
    for marker, body, data in parts:
        if marker == 0xC4:
            tables.update(decode_table(body))
        elif marker in (0xC0, 0xC1, 0xC2):
            sof, progressive = Frame(body), marker == 0xC2
        elif marker == 0xDD:
            assert body == b"\x00\x00", "the frame has restarts already"
        elif marker == 0xDA:
            count = body[0]
            components = [sof.ids.index(body[1 + 2 * i]) for i in range(count)]
            slots = [body[2 + 2 * i] for i in range(count)]
            tail = body[1 + 2 * count:]
            scan = (components, tail[0], tail[1], tail[2] >> 4, tail[2] & 15, slots)
            decode_scan(sof, progressive, scan, tables, data)
            scans.append(scan)
    dc = bytes([0x00, 0, 0, 0, 0, 16] + [0] * 11 + DC_SYMBOLS)
    ac = bytes([0x10, 0, 0, 0, 0, 0, 0, 0, len(AC_SYMBOLS)] + [0] * 8 + AC_SYMBOLS)
    out = bytearray(b"\xff\xd8")
    scan_index = 0
    for marker, body, _ in parts:
        if marker in (0xC4, 0xDD):
            continue
        if marker != 0xDA:
            out += segment(marker, body)
            continue
        if scan_index == 0:
            out += segment(0xC4, dc) + segment(0xC4, ac) + segment(0xDD, bytes([interval >> 8, interval & 0xFF]))
        scan = scans[scan_index]
        scan_index += 1
        header = bytearray([len(scan[0])])
        for c in scan[0]:
            header += bytes([sof.ids[c], 0x00])
        out += segment(0xDA, header + body[-3:])
        writer = Writer()
        coder = ScanCoder(writer, progressive, scan)
        for m, mcu in enumerate(sof.mcu_blocks(scan[0])):
            if m and m % interval == 0:
                coder.flush()
                writer.pad()
                writer.out += bytes([0xFF, 0xD0 + (m // interval - 1) % 8])
                coder.restart()
            for i, block in mcu:
                coder.block(i, block)
        coder.flush()
        writer.pad()
        out += writer.out
    return bytes(out + b"\xff\xd9")


def restarts(interval):
    """A step of the conformance test: every frame of IN coded again with
    restarts, to OUT."""

    def recode(path, out):
        import pydicom
        from pydicom.encaps import encapsulate, generate_pixel_data_frame

        ds = pydicom.dcmread(path)
        count = int(ds.get("NumberOfFrames", 1))
        frames = [with_restarts(f, interval) for f in generate_pixel_data_frame(ds.PixelData, count)]
        ds.PixelData = encapsulate(frames)
        ds.save_as(out, write_like_original=False)

    return recode
