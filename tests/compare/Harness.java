/*
 * The comparison's truth, taken from the JVM itself.
 *
 * Each case is one kind of API change: a small library in two versions and the
 * clients that the change can break. This program compiles the two versions,
 * compiles every client against version 1, runs it on version 1 and on
 * version 2, compiles it again against version 2, and so decides what the
 * change really does:
 *   - binary incompatible: the client compiled against v1 and run on v2 fails
 *     to link or to run (any LinkageError: NoSuchMethodError,
 *     IncompatibleClassChangeError, AbstractMethodError, VerifyError,
 *     IllegalAccessError ..., a module that no longer resolves, or any other
 *     throwable that its run on v1 did not throw), or returns another result
 *     than the same client compiled against v2 and run on v2 (an inlined
 *     constant, a record pattern that binds components by accessor names);
 *     when the client no longer compiles against v2, its result on v1 is the
 *     reference.
 *   - source incompatible: the client no longer compiles against v2.
 * A case's verdict is the worst over its clients. Each case also states the
 * verdicts that the Java language's rules of binary compatibility (JLS
 * chapter 13; a case's "jls:" line names the section) give; a case whose JVM
 * verdicts differ from them fails, so a wrongly written case shows before
 * krelx is involved.
 *
 * Then, given krelx, it runs `krelx --compare --json V1 V2` over the two
 * compiled class folders of each case and checks krelx's records against the
 * JVM: the worst binary and source verdicts over the records, the exit status
 * (6 binary-incompatible, 5 source-incompatible only, 4 or 0 otherwise), and
 * that an incompatible record names a client that really broke.
 *
 * Layout of a case: tests/compare/cases/<kind>.case, one text file:
 *
 *   // What the change is, in words (any number of comment lines).
 *   // jls: 13.4.9
 *   // expect: binary=incompatible source=compatible
 *   --- v1/lib/Limits.java
 *   package lib;
 *   public class Limits { public static final int MAX = 10; }
 *   --- v2/lib/Limits.java
 *   package lib;
 *   public class Limits { public static final int MAX = 20; }
 *   --- reader/app/Client.java
 *   package app;
 *   public class Client { public static String run() { return "" + lib.Limits.MAX; } }
 *
 * Each "--- SIDE/PATH" line starts a source file: SIDE is v1 or v2 (the
 * library), or a client; PATH is the file's path under its source root.
 * A client's name is its kind, optionally followed by a dot and a variant
 * ("caller", "caller.switch", "subclass", "implementor", "reader" of a
 * constant, "annotation-user", "module-reader"). Every client has a class
 * app.Client with `public static String run()` (it may throw): its returned
 * text is the client's result. A library with a module-info.java at its root
 * is a module; its clients then are modules too (named `app`, requiring the
 * library's module) and run in a module layer of their own. A "// jdk: N"
 * line runs the case only on JDK N or later (a client that needs a newer
 * language, such as a switch over a sealed class's subclasses); on an older
 * one it is listed as skipped and left out of the krelx step.
 *
 * A client's own name need not be krelx's: KRELX_CLIENTS below says which of
 * this suite's client kinds each name of krelx's stands for.
 *
 * Usage (JDK 17 or later, source-launch mode):
 *   java tests/compare/Harness.java truth CASES_DIR WORK_DIR [CASE ...]
 *       compiles and runs every case, prints the truth table, writes
 *       WORK_DIR/<case>/v1 and v2 (the class folders) and WORK_DIR/truth.tsv;
 *       status 0 when every case's JVM verdicts are the expected ones, 1 when
 *       not, 77 when this Java has no compiler.
 *   java tests/compare/Harness.java krelx WORK_DIR KRELX
 *       checks krelx's verdicts against WORK_DIR/truth.tsv; status 77 when
 *       KRELX has no --compare.
 * The class folders stay in WORK_DIR for running krelx by hand.
 */

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.lang.module.Configuration;
import java.lang.module.ModuleFinder;
import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import javax.tools.Diagnostic;
import javax.tools.DiagnosticCollector;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.StandardLocation;
import javax.tools.ToolProvider;

public class Harness {
    static final int SKIP = 77;

    // A source file of a case: the side it belongs to and its path under that side's root.
    record Source(String side, String path, String text) {}

    record Case(String name, String jls, int jdk, String expectBinary, String expectSource, List<String> about,
                Map<String, List<Source>> sides) {
        boolean modular() {
            return sides.get("v1").stream().anyMatch(s -> s.path.equals("module-info.java"));
        }
        List<String> clients() {
            return sides.keySet().stream().filter(s -> !s.equals("v1") && !s.equals("v2")).toList();
        }
    }

    // What one run of a client gave: "ok" and its result, "link" and the error, or "threw" and the throwable.
    record Outcome(String how, String text) {
        boolean ok() { return how.equals("ok"); }
        public String toString() { return ok() ? "\"" + text + "\"" : text; }
    }

    // What the JVM says of one client.
    record ClientTruth(String name, Outcome onV1, Outcome v1OnV2, String v2Error, Outcome v2OnV2,
                       boolean binaryBroken, boolean sourceBroken) {}

    record CaseTruth(Case c, List<ClientTruth> clients, String problem) {
        String binary() { return clients.stream().anyMatch(ClientTruth::binaryBroken) ? "incompatible" : "compatible"; }
        String source() { return clients.stream().anyMatch(ClientTruth::sourceBroken) ? "incompatible" : "compatible"; }
        boolean asExpected() {
            return problem == null && binary().equals(c.expectBinary) && source().equals(c.expectSource);
        }
    }

    public static void main(String[] args) throws Exception {
        if (args.length >= 3 && args[0].equals("truth")) {
            System.exit(truth(Path.of(args[1]), Path.of(args[2]), List.of(args).subList(3, args.length)));
        }
        if (args.length == 3 && args[0].equals("krelx")) {
            System.exit(checkKrelx(Path.of(args[1]), Path.of(args[2])));
        }
        System.err.println("usage: java Harness.java truth CASES_DIR WORK_DIR [CASE ...]\n"
                           + "       java Harness.java krelx WORK_DIR KRELX");
        System.exit(2);
    }

    // ---- The cases --------------------------------------------------------------------------------

    static Case parse(Path file) throws IOException {
        String name = file.getFileName().toString().replaceFirst("\\.case$", "");
        String jls = "";
        int jdk = 17;
        String binary = null;
        String source = null;
        List<String> about = new ArrayList<>();
        Map<String, List<Source>> sides = new LinkedHashMap<>();
        String side = null;
        String path = null;
        StringBuilder text = new StringBuilder();
        for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
            if (line.startsWith("--- ")) {
                if (side != null) sides.computeIfAbsent(side, k -> new ArrayList<>()).add(new Source(side, path, text.toString()));
                String where = line.substring(4).trim();
                int slash = where.indexOf('/');
                if (slash <= 0) throw new IOException(file + ": a source line without SIDE/PATH: " + line);
                side = where.substring(0, slash);
                path = where.substring(slash + 1);
                text.setLength(0);
            } else if (side != null) {
                text.append(line).append('\n');
            } else if (line.startsWith("// jls:")) {
                jls = line.substring(7).trim();
            } else if (line.startsWith("// jdk:")) {
                jdk = Integer.parseInt(line.substring(7).trim());
            } else if (line.startsWith("// expect:")) {
                for (String word : line.substring(10).trim().split("\\s+")) {
                    String[] kv = word.split("=", 2);
                    if (kv.length == 2 && kv[0].equals("binary")) binary = verdictWord(file, kv[1]);
                    else if (kv.length == 2 && kv[0].equals("source")) source = verdictWord(file, kv[1]);
                    else throw new IOException(file + ": unknown word in expect: " + word);
                }
            } else if (line.startsWith("//")) {
                about.add(line.substring(2).trim());
            } else if (!line.isBlank()) {
                throw new IOException(file + ": text before the first source: " + line);
            }
        }
        if (side != null) sides.computeIfAbsent(side, k -> new ArrayList<>()).add(new Source(side, path, text.toString()));
        if (binary == null || source == null) throw new IOException(file + ": no \"// expect: binary=... source=...\" line");
        if (!sides.containsKey("v1") || !sides.containsKey("v2")) throw new IOException(file + ": no v1 or no v2 sources");
        Case c = new Case(name, jls, jdk, binary, source, about, sides);
        if (c.clients().isEmpty()) throw new IOException(file + ": no client");
        return c;
    }

    static String verdictWord(Path file, String word) throws IOException {
        if (word.equals("compatible") || word.equals("incompatible")) return word;
        throw new IOException(file + ": a verdict is compatible or incompatible, not " + word);
    }

    // ---- Compiling ------------------------------------------------------------------------------

    // Writes the sources under root (so that a case can be compiled again by hand) and compiles them
    // into out, against the library folder lib (on the class path, or the module path for a module).
    // Returns null on success, else the compiler's first error.
    static String compile(JavaCompiler javac, StandardJavaFileManager files, List<Source> sources, Path root,
                          Path lib, boolean modular, Path out) throws IOException {
        List<Path> paths = new ArrayList<>();
        for (Source s : sources) {
            Path p = root.resolve(s.path);
            Files.createDirectories(p.getParent());
            Files.writeString(p, s.text, StandardCharsets.UTF_8);
            paths.add(p);
        }
        Files.createDirectories(out);
        files.setLocationFromPaths(StandardLocation.CLASS_OUTPUT, List.of(out));
        files.setLocationFromPaths(StandardLocation.CLASS_PATH, !modular && lib != null ? List.of(lib) : List.of());
        files.setLocationFromPaths(StandardLocation.MODULE_PATH, modular && lib != null ? List.of(lib) : List.of());
        files.setLocationFromPaths(StandardLocation.SOURCE_PATH, List.of(root));
        DiagnosticCollector<JavaFileObject> diagnostics = new DiagnosticCollector<>();
        List<String> options = List.of("-proc:none", "-implicit:none", "-nowarn", "-Xlint:none", "-encoding", "UTF-8");
        boolean ok = javac.getTask(null, files, diagnostics, options, null, files.getJavaFileObjectsFromPaths(paths)).call();
        if (ok) return null;
        for (Diagnostic<? extends JavaFileObject> d : diagnostics.getDiagnostics()) {
            if (d.getKind() == Diagnostic.Kind.ERROR) {
                String where = d.getSource() == null ? "" : root.relativize(Path.of(d.getSource().toUri())) + ":" + d.getLineNumber() + ": ";
                return where + d.getMessage(Locale.ROOT).lines().findFirst().orElse("");
            }
        }
        return "compilation failed";
    }

    // ---- Running --------------------------------------------------------------------------------

    static Outcome failure(Throwable t) {
        while ((t instanceof InvocationTargetException || t instanceof ExceptionInInitializerError) && t.getCause() != null) {
            t = t.getCause();
        }
        boolean link = t instanceof LinkageError || t instanceof java.lang.module.FindException
                       || t instanceof java.lang.module.ResolutionException || t instanceof LayerInstantiationException;
        String message = t.getMessage() == null ? "" : ": " + t.getMessage().lines().findFirst().orElse("");
        return new Outcome(link ? "link" : "threw", t.getClass().getName() + message);
    }

    // Runs app.Client.run() of the client folder against the library folder, each client in a
    // class loader (or a module layer) of its own.
    static Outcome run(Path client, Path lib, boolean modular) {
        try {
            if (modular) {
                ModuleFinder finder = ModuleFinder.of(client, lib);
                Configuration cf = ModuleLayer.boot().configuration().resolve(finder, ModuleFinder.of(), Set.of("app"));
                ModuleLayer.Controller layer = ModuleLayer.defineModulesWithOneLoader(cf, List.of(ModuleLayer.boot()),
                                                                                         ClassLoader.getPlatformClassLoader());
                Module app = layer.layer().findModule("app").orElseThrow();
                layer.addOpens(app, "app", Harness.class.getModule());
                Class<?> main = layer.layer().findLoader("app").loadClass("app.Client");
                return new Outcome("ok", String.valueOf(main.getMethod("run").invoke(null)));
            }
            try (URLClassLoader loader = new URLClassLoader(new URL[] {client.toUri().toURL(), lib.toUri().toURL()},
                                                            ClassLoader.getPlatformClassLoader())) {
                Class<?> main = Class.forName("app.Client", true, loader);
                return new Outcome("ok", String.valueOf(main.getMethod("run").invoke(null)));
            }
        } catch (Throwable t) {
            return failure(t);
        }
    }

    // ---- The truth of one case ------------------------------------------------------------------

    static CaseTruth judge(Case c, Path work, JavaCompiler javac) throws IOException {
        try (StandardJavaFileManager files = javac.getStandardFileManager(null, Locale.ROOT, StandardCharsets.UTF_8)) {
            Path dir = work.resolve(c.name);
            deleteTree(dir);
            boolean modular = c.modular();
            Path v1 = dir.resolve("v1");
            Path v2 = dir.resolve("v2");
            for (String side : List.of("v1", "v2")) {
                String error = compile(javac, files, c.sides.get(side), dir.resolve("src").resolve(side), null, false,
                                       dir.resolve(side));
                if (error != null) return new CaseTruth(c, List.of(), "library " + side + " does not compile: " + error);
            }
            List<ClientTruth> clients = new ArrayList<>();
            for (String name : c.clients()) {
                List<Source> sources = c.sides.get(name);
                Path src = dir.resolve("src").resolve(name);
                Path built = dir.resolve("clients").resolve(name);
                String error = compile(javac, files, sources, src, v1, modular, built.resolve("v1"));
                if (error != null) return new CaseTruth(c, clients, name + " does not compile against v1: " + error);
                Outcome onV1 = run(built.resolve("v1"), v1, modular);
                if (!onV1.ok()) return new CaseTruth(c, clients, name + " fails on v1: " + onV1);
                Outcome v1OnV2 = run(built.resolve("v1"), v2, modular);
                String v2Error = compile(javac, files, sources, src, v2, modular, built.resolve("v2"));
                Outcome v2OnV2 = v2Error == null ? run(built.resolve("v2"), v2, modular) : null;
                Outcome reference = v2OnV2 != null ? v2OnV2 : onV1;
                boolean binaryBroken = !v1OnV2.ok() || !v1OnV2.equals(reference);
                clients.add(new ClientTruth(name, onV1, v1OnV2, v2Error, v2OnV2, binaryBroken, v2Error != null));
            }
            return new CaseTruth(c, clients, null);
        }
    }

    static int truth(Path casesDir, Path work, List<String> only) throws Exception {
        long start = System.nanoTime();
        JavaCompiler javac = ToolProvider.getSystemJavaCompiler();
        if (javac == null || Runtime.version().feature() < 17) {
            System.out.println("skipped: the comparison's JVM truth needs a JDK 17 or later with its compiler (this is "
                               + System.getProperty("java.home") + ")");
            return SKIP;
        }
        List<Case> cases = new ArrayList<>();
        List<String> skipped = new ArrayList<>();
        try (Stream<Path> list = Files.list(casesDir)) {
            for (Path p : list.filter(p -> p.toString().endsWith(".case")).sorted().toList()) {
                Case c = parse(p);
                if (!only.isEmpty() && !only.contains(c.name)) continue;
                if (c.jdk > Runtime.version().feature()) skipped.add(c.name + " (needs JDK " + c.jdk + ")");
                else cases.add(c);
            }
        }
        Files.createDirectories(work);
        // The cases are independent: two at a time keep a two-core machine busy while one of them runs.
        int threads = Math.max(1, Math.min(4, Runtime.getRuntime().availableProcessors()));
        ExecutorService pool = Executors.newFixedThreadPool(threads);
        List<Future<CaseTruth>> futures = new ArrayList<>();
        for (Case c : cases) futures.add(pool.submit(() -> judge(c, work, javac)));
        List<CaseTruth> truths = new ArrayList<>();
        for (Future<CaseTruth> f : futures) truths.add(f.get());
        pool.shutdown();

        int wrong = 0;
        StringBuilder tsv = new StringBuilder("# case\tbinary\tsource\tclients\tbinary-broken\tsource-broken\n");
        System.out.printf("%-44s %-13s %-13s %s%n", "case (JLS)", "binary", "source", "");
        for (CaseTruth t : truths) {
            boolean good = t.asExpected();
            if (!good) wrong++;
            String label = t.c.name + (t.c.jls.isEmpty() ? "" : " (" + t.c.jls + ")");
            System.out.printf("%-44s %-13s %-13s %s%n", label, t.problem == null ? t.binary() : "-",
                              t.problem == null ? t.source() : "-",
                              good ? "" : "WRONG: expected binary=" + t.c.expectBinary + " source=" + t.c.expectSource);
            if (t.problem != null) System.out.println("    case error: " + t.problem);
            for (ClientTruth ct : t.clients) {
                System.out.printf("    %-18s v1 %s; v1 binary on v2 %s; against v2 %s%n", ct.name, ct.onV1, ct.v1OnV2,
                                  ct.v2Error != null ? "does not compile: " + ct.v2Error : "compiles, on v2 " + ct.v2OnV2);
            }
            if (t.problem == null) {
                tsv.append(t.c.name).append('\t').append(t.binary()).append('\t').append(t.source()).append('\t')
                   .append(String.join(",", t.c.clients())).append('\t')
                   .append(t.clients.stream().filter(ClientTruth::binaryBroken).map(ClientTruth::name).collect(Collectors.joining(","))).append('\t')
                   .append(t.clients.stream().filter(ClientTruth::sourceBroken).map(ClientTruth::name).collect(Collectors.joining(",")))
                   .append('\n');
            }
        }
        Files.writeString(work.resolve("truth.tsv"), tsv.toString(), StandardCharsets.UTF_8);
        for (String s : skipped) System.out.println("skipped: " + s);
        System.out.printf("%d cases on JDK %d, %d not as the rules of chapter 13 expect, %d skipped; %.1f s%n", truths.size(),
                          Runtime.version().feature(), wrong, skipped.size(), (System.nanoTime() - start) / 1e9);
        return wrong == 0 ? 0 : 1;
    }

    static void deleteTree(Path dir) throws IOException {
        if (!Files.exists(dir)) return;
        try (Stream<Path> walk = Files.walk(dir)) {
            for (Path p : walk.sorted(Comparator.reverseOrder()).toList()) Files.delete(p);
        }
    }

    // ---- krelx against the truth ----------------------------------------------------------------

    // krelx's name of the client that breaks -> the kinds of this suite's clients it stands for.
    // A reader of a constant is a caller to a tool that does not tell them apart.
    static final Map<String, Set<String>> KRELX_CLIENTS = Map.of(
        "caller", Set.of("caller", "reader"),
        "reader", Set.of("reader"),
        "subclass", Set.of("subclass"),
        "implementor", Set.of("implementor"),
        "annotation-user", Set.of("annotation-user"),
        "module-reader", Set.of("module-reader"));

    static String kindOf(String client) {
        int dot = client.indexOf('.');
        return dot < 0 ? client : client.substring(0, dot);
    }

    record Run(int status, String out, String err) {}

    static Run start(List<String> command) throws IOException, InterruptedException {
        Process p = new ProcessBuilder(command).start();
        p.getOutputStream().close();
        // stderr is small; read it on a thread of its own so that neither pipe fills up.
        byte[][] err = new byte[1][];
        Thread errReader = new Thread(() -> {
            try (InputStream in = p.getErrorStream()) { err[0] = in.readAllBytes(); } catch (IOException e) { throw new UncheckedIOException(e); }
        });
        errReader.start();
        byte[] out;
        try (InputStream in = p.getInputStream()) { out = in.readAllBytes(); }
        errReader.join();
        return new Run(p.waitFor(), new String(out, StandardCharsets.UTF_8), new String(err[0], StandardCharsets.UTF_8));
    }

    static int checkKrelx(Path work, Path krelx) throws Exception {
        Run help = start(List.of(krelx.toString(), "--help"));
        if (!(help.out + help.err).contains("--compare")) {
            System.out.println("skipped: " + krelx + " has no --compare");
            return SKIP;
        }
        if (!Files.exists(work.resolve("truth.tsv"))) {
            System.out.println("skipped: no " + work.resolve("truth.tsv") + " (the truth step did not run)");
            return SKIP;
        }
        List<String> rows = Files.readAllLines(work.resolve("truth.tsv"), StandardCharsets.UTF_8);
        int wrong = 0;
        int cases = 0;
        for (String row : rows) {
            if (row.startsWith("#") || row.isBlank()) continue;
            cases++;
            String[] f = row.split("\t", -1);
            String name = f[0];
            String binary = f[1];
            String source = f[2];
            Set<String> present = words(f[3]);
            Set<String> binaryBroken = words(f[4]);
            Set<String> sourceBroken = words(f[5]);
            Path dir = work.resolve(name);
            Run r = start(List.of(krelx.toString(), "--compare", "--json", dir.resolve("v1").toString(), dir.resolve("v2").toString()));
            List<String> faults = new ArrayList<>();
            List<Map<?, ?>> records = new ArrayList<>();
            for (String line : r.out.lines().toList()) {
                if (line.isBlank()) continue;
                Object value;
                try {
                    value = new Json(line).document();
                } catch (IllegalArgumentException e) {
                    faults.add("not JSON: " + e.getMessage() + ": " + line);
                    continue;
                }
                if (value instanceof Map<?, ?> m && m.get("binary") instanceof String && m.get("source") instanceof String) {
                    records.add(m);
                }
            }
            String kBinary = worst(records, "binary");
            String kSource = worst(records, "source");
            if (!kBinary.equals(binary)) faults.add("binary " + kBinary + ", the JVM says " + binary);
            if (!kSource.equals(source)) faults.add("source " + kSource + ", the JVM says " + source);
            Set<Integer> statuses = binary.equals("incompatible") ? Set.of(6) : source.equals("incompatible") ? Set.of(5) : Set.of(0, 4);
            if (!statuses.contains(r.status)) faults.add("status " + r.status + ", expected " + statuses + (r.err.isBlank() ? "" : " (" + r.err.strip() + ")"));
            Set<String> broken = new TreeSet<>(binaryBroken);
            broken.addAll(sourceBroken);
            faults.addAll(clientFaults(records, present, broken));
            if (faults.isEmpty()) {
                System.out.printf("ok    %-36s binary %-12s source %s%n", name, binary, source);
            } else {
                wrong++;
                System.out.printf("WRONG %-36s %s%n", name, String.join("; ", faults));
                for (Map<?, ?> m : records) System.out.println("      " + m);
            }
        }
        System.out.printf("%d cases, %d where krelx disagrees with the JVM%n", cases, wrong);
        return wrong == 0 ? 0 : 1;
    }

    static Set<String> words(String field) {
        return field.isEmpty() ? Set.of() : new TreeSet<>(List.of(field.split(",")));
    }

    static String worst(List<Map<?, ?>> records, String key) {
        return records.stream().anyMatch(m -> "incompatible".equals(m.get(key))) ? "incompatible" : "compatible";
    }

    // The clients krelx names on its incompatible records: one of them must have broken, and none
    // that this case has and that did not break may be named. A record names one client for both
    // its verdicts (a method made static breaks a caller's binary and a subclass's source), so a
    // client counts as broken when either of its verdicts is.
    static List<String> clientFaults(List<Map<?, ?>> records, Set<String> present, Set<String> broken) {
        List<String> faults = new ArrayList<>();
        Set<String> brokenKinds = broken.stream().map(Harness::kindOf).collect(Collectors.toSet());
        Set<String> presentKinds = present.stream().map(Harness::kindOf).collect(Collectors.toSet());
        boolean oneBroke = false;
        for (Map<?, ?> m : records) {
            if (!"incompatible".equals(m.get("binary")) && !"incompatible".equals(m.get("source"))) continue;
            String named = m.get("client") instanceof String s ? s : "";
            Set<String> kinds = KRELX_CLIENTS.getOrDefault(named, Set.of(named));
            if (kinds.stream().anyMatch(brokenKinds::contains)) {
                oneBroke = true;
            } else if (kinds.stream().anyMatch(presentKinds::contains)) {
                faults.add("names client \"" + named + "\", which does not break (" + m.get("kind") + ")");
            }
        }
        if (!broken.isEmpty() && !oneBroke) faults.add("no incompatible record names a client that breaks (" + broken + ")");
        return faults;
    }

    // Just enough of a JSON reader for krelx's records: objects, arrays, strings, numbers, literals.
    static final class Json {
        final String s;
        int i;
        Json(String s) { this.s = s; }

        Object document() {
            Object v = value();
            space();
            if (i != s.length()) throw fail("text after the value");
            return v;
        }
        IllegalArgumentException fail(String what) { return new IllegalArgumentException(what + " at " + i); }
        void space() { while (i < s.length() && " \t\r\n".indexOf(s.charAt(i)) >= 0) i++; }
        boolean eat(char c) { space(); if (i < s.length() && s.charAt(i) == c) { i++; return true; } return false; }
        void expect(char c) { if (!eat(c)) throw fail("expected " + c); }

        Object value() {
            space();
            if (i >= s.length()) throw fail("end of text");
            char c = s.charAt(i);
            if (c == '{') {
                i++;
                Map<String, Object> m = new LinkedHashMap<>();
                if (eat('}')) return m;
                do { space(); String k = string(); expect(':'); m.put(k, value()); } while (eat(','));
                expect('}');
                return m;
            }
            if (c == '[') {
                i++;
                List<Object> l = new ArrayList<>();
                if (eat(']')) return l;
                do { l.add(value()); } while (eat(','));
                expect(']');
                return l;
            }
            if (c == '"') return string();
            for (String word : List.of("true", "false", "null")) {
                if (s.startsWith(word, i)) { i += word.length(); return word.equals("null") ? null : Boolean.valueOf(word); }
            }
            int from = i;
            while (i < s.length() && "+-0123456789.eE".indexOf(s.charAt(i)) >= 0) i++;
            if (from == i) throw fail("unexpected " + c);
            return Double.valueOf(s.substring(from, i));
        }

        String string() {
            if (i >= s.length() || s.charAt(i) != '"') throw fail("expected a string");
            i++;
            StringBuilder b = new StringBuilder();
            while (true) {
                if (i >= s.length()) throw fail("unterminated string");
                char c = s.charAt(i++);
                if (c == '"') return b.toString();
                if (c != '\\') { b.append(c); continue; }
                if (i >= s.length()) throw fail("unterminated escape");
                char e = s.charAt(i++);
                switch (e) {
                    case 'n' -> b.append('\n');
                    case 't' -> b.append('\t');
                    case 'r' -> b.append('\r');
                    case 'b' -> b.append('\b');
                    case 'f' -> b.append('\f');
                    case 'u' -> {
                        if (i + 4 > s.length()) throw fail("short \\u escape");
                        b.append((char) Integer.parseInt(s.substring(i, i + 4), 16));
                        i += 4;
                    }
                    default -> b.append(e);
                }
            }
        }
    }
}
