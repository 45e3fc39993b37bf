// Prints Java's own spelling of a large table of float and double values, one
// per line, for the number-spelling test to compare with the listing's:
//
//   D <16 hex digits of the bits> <Double.toString of the value>
//   F <8 hex digits of the bits> <Float.toString of the value>
//   END <lines written>
//
// Run as a single source file: java tests/java/NumberSpelling.java. The
// spelling is that of Java 19 and later (the shortest decimal that reads
// back); an older runtime prints one line "OLD <release>" and nothing else.
import java.io.BufferedWriter;
import java.io.OutputStreamWriter;
import java.io.IOException;
import java.util.Random;

public class NumberSpelling {
    static BufferedWriter out;
    static long lines;

    // `digits` upper-case hex digits of `bits`.
    static String hex(long bits, int digits) {
        String h = Long.toHexString(bits).toUpperCase();
        return "0".repeat(digits - h.length()) + h;
    }

    static void d(double v) throws IOException { d(Double.doubleToRawLongBits(v)); }

    static void d(long bits) throws IOException {
        out.write("D " + hex(bits, 16) + " " + Double.toString(Double.longBitsToDouble(bits)) + "\n");
        ++lines;
    }

    static void f(float v) throws IOException { f(Float.floatToRawIntBits(v)); }

    static void f(int bits) throws IOException {
        out.write("F " + hex(bits & 0xFFFFFFFFL, 8) + " " + Float.toString(Float.intBitsToFloat(bits)) + "\n");
        ++lines;
    }

    // The value and `k` neighbours on each side, both signs.
    static void dAround(double v, int k) throws IOException {
        long bits = Double.doubleToRawLongBits(Math.abs(v));
        for (long b = Math.max(0, bits - k); b <= bits + k && b <= 0x7FF0000000000000L; ++b) {
            d(b);
            d(b | 0x8000000000000000L);
        }
    }

    static void fAround(float v, int k) throws IOException {
        int bits = Float.floatToRawIntBits(Math.abs(v));
        for (int b = Math.max(0, bits - k); b <= bits + k && b <= 0x7F800000; ++b) {
            f(b);
            f(b | 0x80000000);
        }
    }

    public static void main(String[] args) throws IOException {
        out = new BufferedWriter(new OutputStreamWriter(System.out, "US-ASCII"), 1 << 16);
        if (Runtime.version().feature() < 19) {
            out.write("OLD " + Runtime.version().feature() + "\n");
            out.flush();
            return;
        }
        // Zeros, infinities, the canonical NaN and NaNs with other bits.
        long[] doubleSpecials = {0L, 0x8000000000000000L, 0x7FF0000000000000L, 0xFFF0000000000000L,
            0x7FF8000000000000L, 0xFFF8000000000000L, 0x7FF0000000000001L, 0x7FF8000000000001L,
            0x7FFFFFFFFFFFFFFFL, 0xFFFFFFFFFFFFFFFFL, 0x7FF4000000000000L};
        for (long b : doubleSpecials) d(b);
        int[] floatSpecials = {0, 0x80000000, 0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000, 0x7F800001,
            0x7FC00001, 0x7FFFFFFF, 0xFFFFFFFF, 0x7FA00000};
        for (int b : floatSpecials) f(b);

        // The subnormals at the bottom, the extremes and the smallest normal.
        for (long b = 1; b <= 3000; ++b) d(b);
        for (int b = 1; b <= 3000; ++b) f(b);
        dAround(Double.MIN_NORMAL, 200);
        fAround(Float.MIN_NORMAL, 200);
        dAround(Double.MAX_VALUE, 200);
        fAround(Float.MAX_VALUE, 200);
        dAround(0x0.FFFFFFFFFFFFFp-1022, 50);  // the largest subnormal
        fAround(0x0.FFFFFEp-126f, 50);

        // Every power of ten in range and its neighbours; the edges of the
        // plain layout (10^-3 and 10^7) more widely.
        for (int e = -325; e <= 309; ++e) dAround(Double.parseDouble("1E" + e), 3);
        for (int e = -46; e <= 39; ++e) fAround(Float.parseFloat("1E" + e), 3);
        dAround(1e-3, 2000);
        dAround(1e7, 2000);
        fAround(1e-3f, 2000);
        fAround(1e7f, 2000);
        // Every power of two, whose neighbours below lie closer.
        for (int e = -1074; e <= 1023; ++e) dAround(Math.scalb(1.0, e), 2);
        for (int e = -149; e <= 127; ++e) fAround(Math.scalb(1.0f, e), 2);

        // Short decimals at every scale: one and two digits, where the shortest
        // text may have one digit and Java's rule then looks at two.
        for (int e = -324; e <= 308; ++e)
            for (int m = 1; m <= 99; ++m) dAround(Double.parseDouble(m + "E" + e), 1);
        for (int e = -45; e <= 38; ++e)
            for (int m = 1; m <= 99; ++m) fAround(Float.parseFloat(m + "E" + e), 1);
        // Whole numbers and simple fractions.
        for (int i = 0; i <= 3000; ++i) {
            d(i);
            d(i / 10.0);
            d(i / 1000.0);
            f(i);
            f(i / 10.0f);
        }
        // Values with many digits, as programs write them.
        double[] written = {0.1 + 0.2, 1.0 / 3, 2.0 / 3, Math.PI, Math.E, 123456789.125, 1.0000001, 1.0000002,
            9007199254740991.0, 9007199254740993.0, 1e22, 1e23, 5e-324, 2.2250738585072012e-308};
        for (double v : written) dAround(v, 5);

        // Random bit patterns, from a fixed seed: every exponent is as likely.
        Random random = new Random(23);
        for (int i = 0; i < 100000; ++i) d(random.nextLong());
        for (int i = 0; i < 100000; ++i) f(random.nextInt());
        // Random values in the plain range, where the layout has most cases.
        for (int i = 0; i < 50000; ++i) d(Math.scalb(random.nextDouble(), random.nextInt(36) - 12));
        for (int i = 0; i < 50000; ++i) f(Math.scalb(random.nextFloat(), random.nextInt(36) - 12));

        out.write("END " + lines + "\n");
        out.flush();
    }
}
