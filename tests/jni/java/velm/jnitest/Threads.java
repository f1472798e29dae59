package velm.jnitest;

/** Thread lookups for the native tests. */
public final class Threads {
    private Threads() {
    }

    /** How many live threads carry this name. */
    public static int named(String name) {
        int n = 0;
        for (Thread t : Thread.getAllStackTraces().keySet()) {
            if (t.getName().equals(name)) {
                n++;
            }
        }
        return n;
    }
}
