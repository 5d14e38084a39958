// The benchmark's second page: like the app's quick page, it shares the worker's chunk.
import "../../../web/crypto/kdf-worker";
