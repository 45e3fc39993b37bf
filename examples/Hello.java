// The sample class that the README lists.
public class Hello {
    public static final int ANSWER = 42;
    private static final String GREETING = "Hello, world";
    private final long created;

    public Hello(long created) {
        this.created = created;
    }

    public static void main(String[] args) {
        Hello h = new Hello(System.currentTimeMillis());
        System.out.println(GREETING);
        for (int i = 0; i < args.length; i++) {
            System.out.println(args[i]);
        }
        System.out.println(h.age() > 0 ? "old" : "new");
    }

    long age() {
        return System.currentTimeMillis() - created;
    }
}
