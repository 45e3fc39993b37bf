"""What the JSON checks share: one validator of the shipped schema per
process, the check of one line (UTF-8, Python's json, the schema), and a
pool of processes that checks a stream of lines in chunks, a bounded number
in flight, so that the listing of a whole runtime image is never held in
memory.

KREL_JSON_JOBS sets the number of processes (default: the cores, at most
four)."""
import collections
import json
import multiprocessing
import os
import re
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed (Debian: apt-get install python3-jsonschema): "
          "the JSON listing is not validated")
    sys.exit(77)

_validator = None


def use_schema(schema_path):
    """Makes this process validate against the schema at `schema_path`."""
    global _validator
    with open(schema_path, encoding="utf-8") as f:
        _validator = jsonschema.Draft7Validator(json.load(f))


# A surrogate escape other than \uDC00-\uDCFF (an undecodable byte, docs/json.md
# "Texts"), after an even number of backslashes: one that some readers refuse
# or read together with the next.
FOREIGN_SURROGATE = re.compile(rb"(?:^|[^\\])(?:\\\\)*\\u(?:[dD][89abAB]|[dD][d-fD-F])")


def check_line(line):
    """One line of output (without its line end): (the object or None, a
    failure text or None)."""
    try:
        obj = json.loads(line.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as e:
        return None, str(e)[:300]
    foreign = FOREIGN_SURROGATE.search(line)
    if foreign is not None:
        return obj, f"a surrogate escape that is no byte's: {line[max(foreign.start() - 40, 0):foreign.end() + 4]!r}"
    error = jsonschema.exceptions.best_match(_validator.iter_errors(obj))
    if error is not None:
        return obj, f"{list(error.absolute_path)}: {error.message[:300]}"
    return obj, None


def _check_chunk(numbered):
    """(line number, line) pairs: per line (number, source, is a refusal,
    failure or None). The source is the object's, as bytes."""
    out = []
    for number, line in numbered:
        obj, failure = check_line(line)
        source = None
        refused = False
        if isinstance(obj, dict):
            source = str(obj.get("source", "")).encode("utf-8", "surrogatepass")
            refused = "error" in obj
        out.append((number, source, refused, failure))
    return out


def jobs():
    wanted = os.environ.get("KREL_JSON_JOBS")
    return int(wanted) if wanted else min(os.cpu_count() or 1, 4)


class LineChecker:
    """A pool of processes, each with the schema loaded."""

    def __init__(self, schema_path):
        use_schema(schema_path)
        self.workers = jobs()
        self.pool = multiprocessing.Pool(self.workers, initializer=use_schema, initargs=(schema_path,))

    def check_stream(self, stream, chunk=32):
        """Checks every line of the binary stream; yields per line (number,
        source, refused, failure) in order, then, once, (None, last line
        ended, None, None)."""
        in_flight = collections.deque()
        batch = []
        ended = True
        number = 0
        for line in stream:
            number += 1
            ended = line.endswith(b"\n")
            batch.append((number, line[:-1] if ended else line))
            if len(batch) == chunk:
                in_flight.append(self.pool.apply_async(_check_chunk, (batch,)))
                batch = []
                while len(in_flight) > 4 * self.workers:
                    yield from in_flight.popleft().get()
        if batch:
            in_flight.append(self.pool.apply_async(_check_chunk, (batch,)))
        while in_flight:
            yield from in_flight.popleft().get()
        yield None, ended, None, None

    def check_output(self, stream, where, failures, chunk=32):
        """Checks the lines of one run's output, adding a failure text per
        fault to `failures`: returns the number of lines and (source,
        refused) per object read."""
        objects = []
        lines = 0
        for number, source, refused, failure in self.check_stream(stream, chunk):
            if number is None:
                if not source:
                    failures.append(f"{where}: the last line has no line end")
                continue
            lines += 1
            if failure is not None:
                failures.append(f"{where} line {number}: {failure}")
            if source is not None:
                objects.append((source, refused))
        return lines, objects

    def close(self):
        self.pool.close()
        self.pool.join()
