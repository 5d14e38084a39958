export declare const root: string;
export declare const web: string;
export declare function buildPages(options: {
  entries: { main: string; quick: string };
  outDir: string;
  production?: boolean;
}): Promise<void>;
